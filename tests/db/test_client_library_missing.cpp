// The client library cannot be loaded: every component refuses to be made,
// with the library's name in the message, and keeps refusing. A process loads
// the library once, so this runs in its own executable.

#include <gtest/gtest.h>

#include "Expect.h"
#include "db/client/ClientLibrary.h"
#include "db/components/IBDatabase.h"
#include "db/components/IBQuery.h"
#include "db/components/IBTransaction.h"

namespace {

const char* const kExpected =
    "InterBase library libfbclient-absent.so.2 not found in the path. Please install InterBase to "
    "use this functionality";

TEST(ClientLibraryMissing, EveryComponentRefusesToBeMadeWithTheLibrarysName)
{
    db::ClientLibrary::overrideNameForTesting("libfbclient-absent.so.2");
    EXPECT_EQ(dbtest::messageOf<db::EIBClientError>([] { db::TIBDatabase d; }), kExpected);
    EXPECT_EQ(dbtest::messageOf<db::EIBClientError>([] { db::TIBTransaction t; }), kExpected);
    EXPECT_EQ(dbtest::messageOf<db::EIBClientError>([] { db::TIBQuery q; }), kExpected);
    // The first failed load is final: a later change of name does not retry.
    db::ClientLibrary::overrideNameForTesting(db::kClientLibraryName);
    EXPECT_EQ(dbtest::messageOf<db::EIBClientError>([] { db::TIBDatabase d; }), kExpected);
}

}  // namespace
