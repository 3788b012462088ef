#pragma once

#include "DatabaseError.h"
#include "Dialogs.h"

#include <exception>
#include <utility>

// Every handler body runs through guarded(): an exception that leaves it is shown by the standard
// exception display and never crosses a Qt frame. Returns false when the body threw.
template <class F> bool guarded(F&& body) {
    try {
        std::forward<F>(body)();
        return true;
    } catch (const AbortError&) {
        return false;
    } catch (const std::exception& e) {
        Dialogs::showException(exceptionMessage(e), exceptionDetails(e));
        return false;
    }
}
