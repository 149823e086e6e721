#pragma once
// A database whose commits can be made to fail for good: a commit trigger
// raises while the table FLAG holds a row, so that work which sets the flag
// can never be committed, only rolled back.

namespace testsupport {

// Tables T and FLAG, the exception and the trigger; for isql-fb.
inline constexpr const char* kRefusingCommitSetup =
    "create table t (id integer);\n"
    "create table flag (x integer);\n"
    "create exception e_refused 'commit refused by the flag';\n"
    "commit;\n"
    "set term ^ ;\n"
    "create trigger refuse_commit on transaction commit as\n"
    "begin\n"
    "  if (exists(select * from flag)) then exception e_refused;\n"
    "end ^\n"
    "set term ; ^\n"
    "commit;\n";

// One statement of pending work: a row in T, and the flag set.
inline constexpr const char* kRefusedWork =
    "execute block as begin insert into t values (7); insert into flag values (1); end";

// What the refusal says, within the server's message.
inline constexpr const char* kRefusal = "commit refused by the flag";

}  // namespace testsupport
