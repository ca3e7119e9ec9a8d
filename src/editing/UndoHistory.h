#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "UndoState.h"

namespace kavrel {

// The steps undo and redo walk through. The form takes the state before each user action and
// hands it back afterwards: an action that changed what undo can take back is one step.
class UndoHistory {
  public:
    // The oldest steps go beyond this many.
    static constexpr std::size_t kMaxSteps = 1000;

    // Forgets every step: the workspace as it is now is where undo stops.
    void reset(const Workspace& ws);

    // The workspace before an action.
    UndoState stateNow(const Workspace& ws) const;
    // After the action: a step named `name` when the action changed the edits. Steps that were
    // undone are gone once a new one is made. An action that wrote the phrase file is noted,
    // so the unsaved flag can follow undo and redo. Given the serial of the last step, while it
    // is still the last one done, the action goes into that step instead.
    void record(const std::string& name, UndoState before, const Workspace& ws,
                std::optional<std::uint64_t> joining = std::nullopt);
    // The serial of the last step done while no step undone waits for redo, else nothing.
    std::optional<std::uint64_t> lastStepSerial() const;

    bool canUndo() const { return position_ > 0; }
    bool canRedo() const { return position_ < steps_.size(); }
    // The names of the steps undo and redo would take, empty when there is none.
    std::string undoName() const;
    std::string redoName() const;

    // Takes back the last step done / does the last step undone again; false when there is
    // none. The unsaved flag is set when the phrase book differs from the one last written.
    bool undo(Workspace& ws);
    bool redo(Workspace& ws);

  private:
    struct Step {
        std::string name;
        UndoState before;
        UndoState after;
        std::uint64_t serial = 0;
    };

    void restore(Workspace& ws, const UndoState& wanted, const UndoState& other);

    std::deque<Step> steps_;
    std::size_t position_ = 0;  // steps done: undo takes back steps_[position_ - 1]
    std::uint64_t made_ = 0;    // steps made so far, each step's serial
    UndoState last_;            // the latest state taken, which the next one shares from
    int saves_ = 0;             // phrase files written
    BookSnapshot savedBook_;    // the phrase book as the last one written held it
};

}  // namespace kavrel
