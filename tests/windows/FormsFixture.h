#pragma once

#include "EngineCatalogue.h"
#include "Forms.h"
#include "ScriptedDialogs.h"

#include <functional>

// The whole window set on a fresh catalogue (filled by the caller first), dialogs scripted.
// Windows reach each other through the global references, so tests create all nine, as the program does.
struct FormsFixture {
    ScriptedDialogs dialogs;
    EngineCatalogue catalogue;

    explicit FormsFixture(const std::function<void(EngineCatalogue&)>& fill = {}) {
        if (fill)
            fill(catalogue);
        Forms::create();
    }
    ~FormsFixture() { Forms::destroy(); }
    FormsFixture(const FormsFixture&) = delete;
    FormsFixture& operator=(const FormsFixture&) = delete;
};
