// The demo database's legacy table: code page 1250 bytes in columns of
// character set NONE, as a Windows program stored them, which the program
// reads as the Hungarian text they are.

#include <gtest/gtest.h>

#include <cstdlib>

#include "Components.h"
#include "Isql.h"
#include "Process.h"
#include "TempDir.h"
#include "db/components/Procedures.h"

namespace {

TEST(DemoDatabase, LegacyTableHoldsCodePage1250BytesReadAsHungarian)
{
    const char* source = std::getenv("LEKERDEZ_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    testsupport::TempDir dir;
    const std::string path = dir.file("demo.fdb");
    testsupport::runChecked({"bash", std::string(source) + "/scripts/make-demo-db.sh", path});

    // Ő is D5, é E9, ű FB, ő F5 in code page 1250; in UTF-8 each is two bytes.
    const std::string stored = testsupport::isql(
        path,
        "set list on;\n"
        "select cast(varos as varchar(30) character set octets) v,"
        " cast(cast(megjegyzes as varchar(100) character set none) as varchar(100)"
        " character set octets) m from regi_partnerek where id = 1;\n"
        "select cast(nev as varchar(60) character set octets) n from regi_partnerek where id = 3;\n"
        "select rdb$character_set_name c from rdb$fields f join rdb$relation_fields r"
        " on r.rdb$field_source = f.rdb$field_name join rdb$character_sets s"
        " on s.rdb$character_set_id = f.rdb$character_set_id"
        " where r.rdb$relation_name = 'REGI_PARTNEREK' and r.rdb$field_name = 'VAROS';\n");
    EXPECT_NE(stored.find("D57269737A656E7470E9746572"), std::string::npos)
        << stored;  // Őriszentpéter
    EXPECT_NE(stored.find("537AE16C6CED74F33B2066697A6574E97320333020"), std::string::npos)
        << stored;  // Szállító; fizetés 30
    EXPECT_NE(stored.find("C17276ED7A74FB72F52054FC6BF672"), std::string::npos)
        << stored;  // Árvíztűrő Tük
    EXPECT_NE(stored.find("NONE"), std::string::npos) << stored;

    // The database's default character set, WIN1250, is its code page in
    // every session.
    testsupport::Components c(path);
    db::connect(c.database, c.transaction);
    db::runStatement(c.query, c.transaction,
                     {"select nev, varos, megjegyzes from regi_partnerek where id = 1"});
    ASSERT_EQ(c.query.fetchedRowCount(), 1);
    EXPECT_EQ(c.query.value(0, 0), db::FieldValue(std::string("Őrségi Tökmagolaj Kft.")));
    EXPECT_EQ(c.query.value(0, 1), db::FieldValue(std::string("Őriszentpéter")));
    EXPECT_EQ(c.query.blobContent(2, std::get<db::BlobId>(c.query.value(0, 2))),
              "Szállító; fizetés 30 napon belül.");
    db::disconnect(c.database, c.transaction, c.query);
}

}  // namespace
