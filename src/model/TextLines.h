#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kavrel {

// An ordered list of text lines kept in one buffer. A work of a thousand long phrases holds
// over a million short lines; one string per line would take several times the memory.
class TextLines {
  public:
    class Iterator {
      public:
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        Iterator(const TextLines* lines, std::size_t index) : lines_(lines), index_(index) {}
        std::string_view operator*() const { return (*lines_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const Iterator&) const = default;

      private:
        const TextLines* lines_ = nullptr;
        std::size_t index_ = 0;
    };

    TextLines() = default;
    TextLines(std::initializer_list<std::string_view> lines) {
        for (std::string_view line : lines) {
            push_back(line);
        }
    }

    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::string_view operator[](std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(text_).substr(begin, ends_[index] - begin);
    }
    std::string_view back() const { return (*this)[size() - 1]; }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }
    // Total length of all lines, without any line break.
    std::size_t textSize() const { return text_.size(); }

    void reserve(std::size_t lines, std::size_t bytes) {
        ends_.reserve(lines);
        text_.reserve(bytes);
    }
    // Named as the standard containers name it, so that back_inserter and the readers' code
    // treat it as one.
    void push_back(std::string_view line) {  // NOLINT(readability-identifier-naming)
        if (text_.size() + line.size() > UINT32_MAX) {
            throw std::length_error("a phrase of more than 4 GB");
        }
        text_ += line;
        ends_.push_back(static_cast<uint32_t>(text_.size()));
    }

    bool operator==(const TextLines&) const = default;
    bool operator==(const std::vector<std::string>& lines) const {
        if (lines.size() != size()) {
            return false;
        }
        for (std::size_t i = 0; i < size(); ++i) {
            if ((*this)[i] != lines[i]) {
                return false;
            }
        }
        return true;
    }

  private:
    std::string text_;            // every line, one after the other
    std::vector<uint32_t> ends_;  // where each line ends in text_
};

}  // namespace kavrel
