#pragma once
// The reads of one result that the fetch figures compare, as sides of
// steppedMedians: the legacy fetch loop, the object API's loop and the layer
// (a run, then its rows fetched as the grid asks for them, in steps, then
// the move to the last row). The layer is stepped beside one loop at a
// time: beside both, each step comes after the two others' and finds less
// of its own memory in the processor's caches than a whole read would.

#include <string>

#include "RawFetch.h"
#include "RawObjectFetch.h"
#include "Session.h"
#include "Timing.h"

namespace bench {

// Rows per step: a few milliseconds of fetching, and ten blocks of the
// layer's.
inline constexpr int kStepRows = 10000;

inline SteppedSide rawSteps(RawConnection& raw)
{
    return {[&raw] { raw.open(kSelectAll, false); }, [&raw](int rows) { return raw.fetch(rows); },
            [&raw] { raw.close(); }};
}

inline SteppedSide rawObjectSteps(RawObjectConnection& raw)
{
    return {[&raw] { raw.open(kSelectAll); }, [&raw](int rows) { return raw.fetch(rows); },
            [&raw] { raw.close(); }};
}

// The open closes the result before it, as a run in the window does.
inline SteppedSide layerSteps(Session& session)
{
    return {[&session] { session.run(); },
            [&session](int rows) {
                session.query.fetchMore(rows);
                return !session.query.allFetched();
            },
            [&session] { session.query.last(); }};
}

}  // namespace bench
