#pragma once

#include <QString>

#include <utility>
#include <variant>

// A failure with the description shown to the user.
struct TrevalinError
{
    QString description;
};

// The result of an operation that can fail: a value or a TrevalinError.
template <typename T> class [[nodiscard]] TrevalinResult
{
public:
    TrevalinResult(T value) : m_state(std::move(value)) { }
    TrevalinResult(TrevalinError error) : m_state(std::move(error)) { }

    bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }
    const T &value() const & { return std::get<T>(m_state); }
    T &value() & { return std::get<T>(m_state); }
    T &&value() && { return std::get<T>(std::move(m_state)); }
    const TrevalinError &error() const { return std::get<TrevalinError>(m_state); }

private:
    std::variant<T, TrevalinError> m_state;
};

// Result of an operation that returns nothing on success.
template <> class [[nodiscard]] TrevalinResult<void>
{
public:
    TrevalinResult() = default;
    TrevalinResult(TrevalinError error) : m_failed(true), m_error(std::move(error)) { }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const TrevalinError &error() const { return m_error; }

private:
    bool m_failed = false;
    TrevalinError m_error;
};
