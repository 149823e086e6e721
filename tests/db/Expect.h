#pragma once
// Catching the layer's exceptions so a test can look at their texts and codes.

#include <stdexcept>
#include <string>

#include "db/base/Errors.h"

namespace dbtest {

// The message of the E that f throws. Anything else, or nothing, fails the
// test through the exception that then leaves it.
template <class E, class F>
std::string messageOf(F&& f)
{
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    throw std::runtime_error("the expected exception was not thrown");
}

template <class F>
db::EIBInterBaseError interBaseErrorOf(F&& f)
{
    try {
        f();
    } catch (const db::EIBInterBaseError& e) {
        return e;
    }
    throw std::runtime_error("no EIBInterBaseError was thrown");
}

}  // namespace dbtest
