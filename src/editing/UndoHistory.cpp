#include "UndoHistory.h"

namespace kavrel {

void UndoHistory::reset(const Workspace& ws) {
    steps_.clear();
    position_ = 0;
    last_ = captureUndoState(ws, last_);
}

UndoState UndoHistory::stateNow(const Workspace& ws) const {
    return captureUndoState(ws, last_);
}

std::optional<std::uint64_t> UndoHistory::lastStepSerial() const {
    if (position_ == 0 || position_ != steps_.size()) {
        return std::nullopt;
    }
    return steps_.back().serial;
}

void UndoHistory::record(const std::string& name, UndoState before, const Workspace& ws,
                         std::optional<std::uint64_t> joining) {
    UndoState after = captureUndoState(ws, before);
    if (before.unsaved && !after.unsaved) {
        // The phrase file was written: it holds this book, whatever earlier states say.
        ++saves_;
        savedBook_ = after.edits.book;
    }
    after.saves = saves_;
    const bool edited = !(before.edits == after.edits);
    last_ = after;
    if (!edited) {
        return;
    }
    if (joining && lastStepSerial() == joining) {
        steps_.back().after = std::move(after);
        return;
    }
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(position_), steps_.end());
    steps_.push_back(Step{name, std::move(before), std::move(after), ++made_});
    if (steps_.size() > kMaxSteps) {
        steps_.pop_front();
    }
    position_ = steps_.size();
}

std::string UndoHistory::undoName() const {
    return canUndo() ? steps_[position_ - 1].name : std::string();
}

std::string UndoHistory::redoName() const {
    return canRedo() ? steps_[position_].name : std::string();
}

bool UndoHistory::undo(Workspace& ws) {
    if (!canUndo()) {
        return false;
    }
    --position_;
    restore(ws, steps_[position_].before, steps_[position_].after);
    return true;
}

bool UndoHistory::redo(Workspace& ws) {
    if (!canRedo()) {
        return false;
    }
    ++position_;
    restore(ws, steps_[position_ - 1].after, steps_[position_ - 1].before);
    return true;
}

void UndoHistory::restore(Workspace& ws, const UndoState& wanted, const UndoState& other) {
    putBack(ws, wanted, other);
    // A state taken before the last write has a flag that no longer tells: the file now holds
    // the book as it was then, and only the same book is saved.
    ws.file.unsaved = wanted.saves == saves_ ? wanted.unsaved : !(wanted.edits.book == savedBook_);
    last_ = captureUndoState(ws, wanted);
    last_.saves = saves_;
}

}  // namespace kavrel
