#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/UserDialogs.h"

namespace kavrel::testing {

// Answers questions from a script and records every box that was shown.
class ScriptedDialogs : public UserDialogs {
  public:
    struct Shown {
        enum class Kind { Message, Question, Error } kind;
        std::string text;
        Default defaultButton = Default::No;
    };

    // Queues the answers for the next questions, in order.
    void answer(std::initializer_list<bool> yesAnswers) {
        answers_.insert(answers_.end(), yesAnswers.begin(), yesAnswers.end());
    }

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

    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const auto& s : shown) {
            result.push_back(s.text);
        }
        return result;
    }
    bool allAnswered() const { return answers_.empty(); }
    void clear() { shown.clear(); }

    std::vector<Shown> shown;

  private:
    std::deque<bool> answers_;
};

}  // namespace kavrel::testing
