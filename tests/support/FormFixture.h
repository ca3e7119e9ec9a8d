#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "ScriptedDialogs.h"
#include "form/MainForm.h"
#include "model/VirtualKey.h"

namespace kavrel::testing {

// Ctrl taps (press and release) at the given tick counts.
inline void tapCtrlAt(MainForm& form, std::initializer_list<uint32_t> ticks) {
    for (uint32_t t : ticks) {
        form.keyDown(kVkControl, t);
        form.keyUp(kVkControl);
    }
}

// A main form without a window, its dialogs answered from a script.
class FormFixture : public ::testing::Test {
  protected:
    FormFixture() : form(dialogs) {}

    Workspace& ws() { return form.workspace(); }
    MelodyList& melody() { return form.workspace().melody; }

    void tapAt(std::initializer_list<uint32_t> ticks) { tapCtrlAt(form, ticks); }

    // Note rows with the given lengths after a start row, each pitch C4.
    void enterNotes(std::initializer_list<int> lengths) {
        std::vector<MelodyRow> rows{MelodyRow::startRow()};
        for (int length : lengths) {
            rows.push_back(MelodyRow::enteredNote(length));
        }
        melody().replaceAll(std::move(rows));
    }

    std::vector<std::string> column(Field f) const {
        std::vector<std::string> result;
        for (const auto& row : form.workspace().melody.rows()) {
            result.push_back(row[f]);
        }
        return result;
    }

    ScriptedDialogs dialogs;
    MainForm form;
};

}  // namespace kavrel::testing
