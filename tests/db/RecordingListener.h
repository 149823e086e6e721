/*
 * Turns each notification into a short text in one vector, so a test can compare a whole sequence
 * at once.
 */
#pragma once
// Writes down every notification a query sends, in order.

#include <string>
#include <vector>

#include "db/components/IBQuery.h"

namespace dbtest {

class RecordingListener : public db::TIBQueryListener {
public:
    std::vector<std::string> events;

    void queryOpened() override { events.push_back("opened"); }
    void queryClosed() override { events.push_back("closed"); }
    void rowsFetched(int first, int last) override
    {
        // The bounds are written as received: rowsFetched(0, 49) gives "rows 0..49".
        events.push_back("rows " + std::to_string(first) + ".." + std::to_string(last));
    }
    void currentRowChanged(int row) override { events.push_back("current " + std::to_string(row)); }
};

}  // namespace dbtest
