/* The demo database's tables and rows: a small web shop. Dialect 1, read by
   isql-fb over a UTF8 connection (make-demo-db.sh creates the database and
   feeds this file after it). The default character set is WIN1250; the
   product names are UTF8 so that they can hold what WIN1250 cannot (Ø, ½).
   The legacy table REGI_PARTNEREK, of character set NONE, comes from
   demo-db-legacy.sql. */

CREATE TABLE VAROSOK (
  ID            INTEGER NOT NULL PRIMARY KEY,
  NEV           VARCHAR(40) CHARACTER SET WIN1250 NOT NULL,
  MEGYE         VARCHAR(30),
  IRANYITOSZAM  CHAR(4),
  LAKOSSAG      INTEGER
);

CREATE TABLE UGYFELEK (
  ID               INTEGER NOT NULL PRIMARY KEY,
  NEV              VARCHAR(60) NOT NULL,
  VAROS_ID         INTEGER REFERENCES VAROSOK (ID),
  EMAIL            VARCHAR(80),
  TELEFON          VARCHAR(20),
  SZULETESI_DATUM  DATE,
  REGISZTRALT      TIMESTAMP,
  HITELKERET       NUMERIC(15,2),
  MEGJEGYZES       BLOB SUB_TYPE TEXT
);

CREATE TABLE TERMEKEK (
  ID         INTEGER NOT NULL PRIMARY KEY,
  NEV        VARCHAR(60) CHARACTER SET UTF8 NOT NULL,
  KATEGORIA  VARCHAR(30),
  AR         NUMERIC(9,2),
  SULY_KG    FLOAT,
  RAKTARON   SMALLINT,
  LEIRAS     BLOB SUB_TYPE TEXT,
  KEP        BLOB SUB_TYPE 0
);

CREATE TABLE RENDELESEK (
  ID          INTEGER NOT NULL PRIMARY KEY,
  UGYFEL_ID   INTEGER NOT NULL REFERENCES UGYFELEK (ID),
  DATUM       DATE NOT NULL,
  ROGZITVE    TIMESTAMP,
  OSSZEG      NUMERIC(15,2),
  ALLAPOT     VARCHAR(20),
  MEGJEGYZES  VARCHAR(200)
);

CREATE TABLE RENDELES_TETELEK (
  RENDELES_ID  INTEGER NOT NULL REFERENCES RENDELESEK (ID),
  TETEL_SZAM   SMALLINT NOT NULL,
  TERMEK_ID    INTEGER NOT NULL REFERENCES TERMEKEK (ID),
  MENNYISEG    SMALLINT NOT NULL,
  EGYSEGAR     NUMERIC(9,2) NOT NULL,
  PRIMARY KEY (RENDELES_ID, TETEL_SZAM)
);
COMMIT;

INSERT INTO VAROSOK VALUES (1, 'Budapest', 'Pest', '1011', 1706851);
INSERT INTO VAROSOK VALUES (2, 'Debrecen', 'Hajdú-Bihar', '4024', 199725);
INSERT INTO VAROSOK VALUES (3, 'Szeged', 'Csongrád-Csanád', '6720', 157778);
INSERT INTO VAROSOK VALUES (4, 'Miskolc', 'Borsod-Abaúj-Zemplén', '3525', 149549);
INSERT INTO VAROSOK VALUES (5, 'Pécs', 'Baranya', '7621', 138946);
INSERT INTO VAROSOK VALUES (6, 'Győr', 'Győr-Moson-Sopron', '9021', 128395);
INSERT INTO VAROSOK VALUES (7, 'Nyíregyháza', 'Szabolcs-Szatmár-Bereg', '4400', 113051);
INSERT INTO VAROSOK VALUES (8, 'Kecskemét', 'Bács-Kiskun', '6000', 108016);
INSERT INTO VAROSOK VALUES (9, 'Székesfehérvár', 'Fejér', '8000', 95436);
INSERT INTO VAROSOK VALUES (10, 'Szombathely', 'Vas', '9700', 77006);
INSERT INTO VAROSOK VALUES (11, 'Szolnok', 'Jász-Nagykun-Szolnok', '5000', 68969);
INSERT INTO VAROSOK VALUES (12, 'Érd', 'Pest', '2030', 69734);
INSERT INTO VAROSOK VALUES (13, 'Tatabánya', 'Komárom-Esztergom', '2800', 64609);
INSERT INTO VAROSOK VALUES (14, 'Sopron', 'Győr-Moson-Sopron', '9400', 63158);
INSERT INTO VAROSOK VALUES (15, 'Kaposvár', 'Somogy', '7400', 59874);
INSERT INTO VAROSOK VALUES (16, 'Veszprém', 'Veszprém', '8200', 58790);
INSERT INTO VAROSOK VALUES (17, 'Békéscsaba', 'Békés', '5600', 56000);
INSERT INTO VAROSOK VALUES (18, 'Zalaegerszeg', 'Zala', '8900', 55600);
INSERT INTO VAROSOK VALUES (19, 'Őriszentpéter', 'Vas', '9941', 1130);
INSERT INTO VAROSOK VALUES (20, 'Tiszaújváros', NULL, NULL, NULL);

INSERT INTO TERMEKEK VALUES (1, 'Ceruza HB', 'Írószer', 89.90, 0.01, 250,
  'Grafitceruza, HB keménységű.', NULL);
INSERT INTO TERMEKEK VALUES (2, 'Füzet A4, vonalas', 'Írószer', 349.00, 0.2, 120,
  'Ötvenlapos, vonalas füzet.' || ASCII_CHAR(13) || ASCII_CHAR(10)
  || 'Újrahasznosított papírból.', x'89504E470D0A1A0A0000000D49484452');
INSERT INTO TERMEKEK VALUES (3, 'Golyóstoll, kék', 'Írószer', 129.50, 0.015, 500, NULL, NULL);
INSERT INTO TERMEKEK VALUES (4, 'Radír', 'Írószer', 59.00, NULL, 0, NULL, NULL);
INSERT INTO TERMEKEK VALUES (5, 'Tűzőgép', 'Irodaszer', 2490.00, 0.35, 14,
  'Fém tűzőgép, legfeljebb 25 lap tűzéséhez.', x'FFD8FFE000104A464946000101');
INSERT INTO TERMEKEK VALUES (6, 'Csavar Ø 6 mm (100 db)', 'Barkács', 990.00, 0.4, 30,
  'Horganyzott acélcsavar, 6 mm átmérőjű, 40 mm hosszú.', x'00FF00FF7F80');
INSERT INTO TERMEKEK VALUES (7, 'Falfesték ½ liter, fehér', 'Barkács', 1890.00, 0.55, 8, NULL, NULL);
INSERT INTO TERMEKEK VALUES (8, 'Mérőszalag 5 m', 'Barkács', 1290.00, 0.18, 22,
  'Rugós visszahúzású mérőszalag.', NULL);
INSERT INTO TERMEKEK VALUES (9, 'Ecset, 30 mm', 'Barkács', 450.00, 0.05, 60, NULL, NULL);
INSERT INTO TERMEKEK VALUES (10, 'Őrölt kávé 250 g', 'Élelmiszer', 1599.00, 0.25, 45,
  'Pörkölt, őrölt kávé; arabica és robusta keveréke.', NULL);
INSERT INTO TERMEKEK VALUES (11, 'Zöld tea, 20 filter', 'Élelmiszer', 699.00, 0.04, 80, NULL, NULL);
INSERT INTO TERMEKEK VALUES (12, 'Étcsokoládé 70%', 'Élelmiszer', 549.00, 0.1, 150,
  'Hetven százalékos kakaótartalom.', NULL);
INSERT INTO TERMEKEK VALUES (13, 'Túró Rudi', 'Élelmiszer', 199.00, 0.03, 0, NULL, NULL);
INSERT INTO TERMEKEK VALUES (14, 'Szalámi, téliszalámi 100 g', 'Élelmiszer', 1190.00, 0.1, 35, NULL, NULL);
INSERT INTO TERMEKEK VALUES (15, 'Pálinka, körte 0,5 l', 'Ital', 6990.00, 0.9, 12,
  'Vilmoskörte-pálinka, 40%.', NULL);
INSERT INTO TERMEKEK VALUES (16, 'Ásványvíz 1,5 l', 'Ital', 179.00, 1.55, 300, NULL, NULL);
INSERT INTO TERMEKEK VALUES (17, 'Szőlőlé 1 l', 'Ital', 649.00, 1.05, 40, NULL, NULL);
INSERT INTO TERMEKEK VALUES (18, 'Bögre, „Jó reggelt!” felirattal', 'Háztartás', 1490.00, 0.3, 18,
  'Kerámia bögre, 3 dl.', x'474946383961');
INSERT INTO TERMEKEK VALUES (19, 'Törölköző, 50×100 cm', 'Háztartás', 2990.00, 0.45, 25, NULL, NULL);
INSERT INTO TERMEKEK VALUES (20, 'Mosogatószivacs (5 db)', 'Háztartás', 399.00, 0.06, 200, NULL, NULL);
INSERT INTO TERMEKEK VALUES (21, 'Elem AA (4 db)', 'Elektronika', 1190.00, 0.1, 75, NULL, NULL);
INSERT INTO TERMEKEK VALUES (22, 'USB-kábel, 1 m', 'Elektronika', 1490.00, 0.05, 33, NULL, NULL);
INSERT INTO TERMEKEK VALUES (23, 'Fülhallgató', 'Elektronika', 4990.00, 0.12, 9,
  'Vezetékes fülhallgató, 3,5 mm-es csatlakozóval.', NULL);
INSERT INTO TERMEKEK VALUES (24, 'Asztali lámpa', 'Elektronika', 8990.00, 1.2, 4, NULL, NULL);
INSERT INTO TERMEKEK VALUES (25, 'Könyv: Egri csillagok', 'Könyv', 3490.00, 0.6, 11,
  'Gárdonyi Géza regénye.', NULL);
INSERT INTO TERMEKEK VALUES (26, 'Könyv: A Pál utcai fiúk', 'Könyv', 2990.00, 0.4, 16, NULL, NULL);
INSERT INTO TERMEKEK VALUES (27, 'Társasjáték → 8 éves kortól', 'Játék', 7990.00, 1.1, 6, NULL, NULL);
INSERT INTO TERMEKEK VALUES (28, 'Rubik-kocka', 'Játék', 3990.00, 0.1, 27,
  'Az eredeti, 3×3-as bűvös kocka.', NULL);
INSERT INTO TERMEKEK VALUES (29, 'Kirakó, 1000 darabos', 'Játék', 4490.00, 0.7, NULL, NULL, NULL);
INSERT INTO TERMEKEK VALUES (30, 'Ajándékutalvány', NULL, 10000.00, NULL, NULL, NULL, NULL);
COMMIT;

SET TERM ^ ;

/* 200 customers: names, cities and dates follow from the row number, so
   every run makes the same rows. Dialect 1 does integer arithmetic in double
   precision, which would print as 1.093e+03 in text: hence the casts. */
EXECUTE BLOCK AS
  DECLARE i INTEGER = 1;
  DECLARE csaladi VARCHAR(20);
  DECLARE utonev VARCHAR(20);
BEGIN
  WHILE (i <= 200) DO
  BEGIN
    csaladi = DECODE(MOD(i, 12), 0, 'Kovács', 1, 'Szabó', 2, 'Tóth', 3, 'Horváth',
      4, 'Varga', 5, 'Kiss', 6, 'Molnár', 7, 'Németh', 8, 'Farkas', 9, 'Balogh',
      10, 'Papp', 'Lukács');
    utonev = DECODE(MOD(i, 13), 0, 'Ádám', 1, 'Éva', 2, 'Győző', 3, 'Zsófia',
      4, 'Bence', 5, 'Réka', 6, 'Ödön', 7, 'Kinga', 8, 'Ernő', 9, 'Tünde',
      10, 'Márton', 11, 'Júlia', 'Ferenc');
    INSERT INTO UGYFELEK VALUES (
      :i,
      :csaladi || ' ' || :utonev,
      CASE WHEN MOD(:i, 17) = 0 THEN NULL ELSE MOD(:i * 7, 20) + 1 END,
      CASE WHEN MOD(:i, 4) = 0 THEN NULL
        ELSE 'ugyfel' || :i || '@pelda.hu' END,
      CASE WHEN MOD(:i, 5) = 0 THEN NULL
        ELSE '+36 ' || CAST(20 + MOD(:i, 3) * 10 AS INTEGER)
          || ' ' || CAST(1000000 + :i * 4567 AS INTEGER) END,
      CASE WHEN MOD(:i, 9) = 0 THEN NULL
        ELSE CAST('1950-01-01' AS DATE) + MOD(:i * 3779, 20000) END,
      DATEADD(MINUTE, MOD(:i * 613, 600) + 480,
        CAST('2021-03-01' AS TIMESTAMP) + :i * 5),
      CASE WHEN MOD(:i, 10) = 0 THEN NULL
        ELSE (MOD(:i * 7919, 5000) * 1000 + MOD(:i * 37, 100) / 100.0
              + CASE WHEN MOD(:i, 50) = 1 THEN 25000000 ELSE 0 END) END,
      CASE MOD(:i, 6)
        WHEN 0 THEN 'Törzsvásárló. Számlát kér, átutalással fizet.'
        WHEN 3 THEN 'Csak délután érhető el.' || ASCII_CHAR(13) || ASCII_CHAR(10)
          || 'Kapukód: ' || CAST(1000 + MOD(:i * 31, 9000) AS INTEGER)
        ELSE NULL END);
    i = i + 1;
  END
END^

/* 300 orders with one to three items each; the total is filled in below. */
EXECUTE BLOCK AS
  DECLARE i INTEGER = 1;
  DECLARE t INTEGER;
BEGIN
  WHILE (i <= 300) DO
  BEGIN
    INSERT INTO RENDELESEK (ID, UGYFEL_ID, DATUM, ROGZITVE, ALLAPOT, MEGJEGYZES) VALUES (
      :i,
      MOD(:i * 53, 200) + 1,
      CAST('2024-01-01' AS DATE) + :i,
      DATEADD(SECOND, MOD(:i * 7331, 36000) + 28800, CAST('2024-01-01' AS TIMESTAMP) + :i),
      DECODE(MOD(:i, 5), 0, 'törölve', 1, 'új', 2, 'fizetve', 'kiszállítva'),
      CASE WHEN MOD(:i, 7) = 0 THEN 'Kérem, hívjon fel érkezés előtt!'
           WHEN MOD(:i, 11) = 0 THEN 'Ajándékcsomagolással.'
           ELSE NULL END);
    t = 1;
    WHILE (t <= MOD(:i, 3) + 1) DO
    BEGIN
      INSERT INTO RENDELES_TETELEK
        SELECT :i, :t, ID, MOD(:i + :t, 4) + 1, AR FROM TERMEKEK
        WHERE ID = MOD(:i * 7 + :t * 11, 30) + 1;
      t = t + 1;
    END
    i = i + 1;
  END
END^

SET TERM ; ^

UPDATE RENDELESEK R SET OSSZEG =
  (SELECT SUM(T.MENNYISEG * T.EGYSEGAR) FROM RENDELES_TETELEK T WHERE T.RENDELES_ID = R.ID)
  WHERE R.ALLAPOT <> 'törölve';
COMMIT;
