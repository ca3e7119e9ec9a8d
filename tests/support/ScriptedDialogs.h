#pragma once

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/UserDialogs.h"

namespace kavrel::testing {

// Answers questions from a script and records every box that was shown.
class ScriptedDialogs : public UserDialogs {
  public:
    struct Shown {
        enum class Kind { Message, Question, Error, FileChoice } kind;
        std::string text;
        Default defaultButton = Default::No;
    };

    // Queues the answers for the next questions, in order.
    void answer(std::initializer_list<bool> yesAnswers) {
        answers_.insert(answers_.end(), yesAnswers.begin(), yesAnswers.end());
    }

    // Queues the file the next file dialog chooses; nothing is a cancel.
    void chooseFile(std::optional<std::string> path) { files_.push_back(std::move(path)); }

    void showMessage(const std::string& text) override {
        shown.push_back({Shown::Kind::Message, text});
    }
    bool askYesNo(const std::string& text, Default defaultButton) override {
        shown.push_back({Shown::Kind::Question, text, defaultButton});
        if (answers_.empty()) {
            throw std::logic_error("unexpected question: " + text);
        }
        const bool yes = answers_.front();
        answers_.pop_front();
        return yes;
    }
    void showError(const std::string& text) override {
        shown.push_back({Shown::Kind::Error, text});
    }

    // Recorded with the folder it starts in as its text.
    std::optional<std::string> chooseFileToOpen(const std::string& folder) override {
        shown.push_back({Shown::Kind::FileChoice, folder});
        if (files_.empty()) {
            throw std::logic_error("unexpected file dialog in " + folder);
        }
        std::optional<std::string> path = files_.front();
        files_.pop_front();
        return path;
    }

    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const auto& s : shown) {
            result.push_back(s.text);
        }
        return result;
    }
    bool allAnswered() const { return answers_.empty() && files_.empty(); }
    void clear() { shown.clear(); }

    std::vector<Shown> shown;

  private:
    std::deque<bool> answers_;
    std::deque<std::optional<std::string>> files_;
};

}  // namespace kavrel::testing
