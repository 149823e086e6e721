/* The demo database's legacy table: partners taken over from an old Windows
   program, which stored its text as the code page 1250 bytes of a Hungarian
   desktop in columns of character set NONE. This file is UTF-8;
   make-demo-db.sh converts it to code page 1250 and hands the bytes to
   isql-fb over a connection of character set NONE, which stores them as they
   are, as that program did. */

CREATE TABLE REGI_PARTNEREK (
  ID          INTEGER NOT NULL PRIMARY KEY,
  NEV         VARCHAR(60) CHARACTER SET NONE NOT NULL,
  VAROS       VARCHAR(30) CHARACTER SET NONE,
  MEGJEGYZES  BLOB SUB_TYPE TEXT CHARACTER SET NONE
);
COMMIT;

INSERT INTO REGI_PARTNEREK VALUES (1, 'Őrségi Tökmagolaj Kft.', 'Őriszentpéter',
  'Szállító; fizetés 30 napon belül.');
INSERT INTO REGI_PARTNEREK VALUES (2, 'Győri Keksz Bt.', 'Győr', NULL);
INSERT INTO REGI_PARTNEREK VALUES (3, 'Árvíztűrő Tükörfúrógép Zrt.', 'Szeged',
  'Régi ügyfél, a számlát postán kéri.');
INSERT INTO REGI_PARTNEREK VALUES (4, 'Kőszegi Pékség', 'Kőszeg', NULL);
INSERT INTO REGI_PARTNEREK VALUES (5, 'Hódmezővásárhelyi Fazekas Bt.', 'Hódmezővásárhely',
  'Űrlapon rendel.');
INSERT INTO REGI_PARTNEREK VALUES (6, 'Pécsi Bőrdíszmű Kft.', 'Pécs', NULL);
COMMIT;
