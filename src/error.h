#pragma once
// Failures are values: an Error is a cause plus the context phrases that each
// layer added on the way out. It prints as "outer: inner: cause".
#include <expected>
#include <string>
#include <utility>
#include <vector>

class Error {
 public:
  explicit Error(std::string cause) { chain_.push_back(std::move(cause)); }

  // Adds an outer context phrase ("membuat folder Quillora").
  Error context(std::string phrase) && {
    chain_.insert(chain_.begin(), std::move(phrase));
    return std::move(*this);
  }
  Error context(std::string phrase) const& { return Error(*this).context(std::move(phrase)); }

  // Outermost context first, the cause last.
  const std::vector<std::string>& chain() const { return chain_; }
  std::string to_string() const;

 private:
  std::vector<std::string> chain_;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string cause) { return std::unexpected(Error(std::move(cause))); }
inline std::unexpected<Error> fail(Error error) { return std::unexpected(std::move(error)); }

// The system's text for an errno value, for example "No such file or directory".
std::string system_error_text(int errno_value);
Error system_error(int errno_value);
