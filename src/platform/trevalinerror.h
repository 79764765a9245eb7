#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

struct TrevalinErrorArgument;

// A failure: its kind, which is the copy key of its text, and the values of
// the text's "{name}" placeholders. Only the layer that shows it turns it
// into text, through the copy catalog in use, so a wrapped error reads in the
// same language as the one around it.
struct TrevalinError
{
    QString kind;
    std::vector<TrevalinErrorArgument> arguments;

    TrevalinError() = default;
    explicit TrevalinError(QString kind, std::initializer_list<TrevalinErrorArgument> arguments = {});

    // The built-in English text, where no catalog is at hand (tests of the lower layers).
    QString inEnglish() const;

    friend bool operator==(const TrevalinError &, const TrevalinError &);
};

// One placeholder's value: plain text (a path, a number, a system reason) or
// another error, rendered in its place.
struct TrevalinErrorArgument
{
    TrevalinErrorArgument(QString name, QString text) : name(std::move(name)), text(std::move(text)) { }
    TrevalinErrorArgument(QString name, TrevalinError error)
        : name(std::move(name)), error(std::make_shared<const TrevalinError>(std::move(error)))
    { }

    QString name;
    QString text;
    std::shared_ptr<const TrevalinError> error;

    friend bool operator==(const TrevalinErrorArgument &one, const TrevalinErrorArgument &other)
    {
        return one.name == other.name && one.text == other.text && bool(one.error) == bool(other.error)
            && (!one.error || *one.error == *other.error);
    }
};

inline TrevalinError::TrevalinError(QString kind, std::initializer_list<TrevalinErrorArgument> arguments)
    : kind(std::move(kind)), arguments(arguments)
{ }

inline bool operator==(const TrevalinError &one, const TrevalinError &other)
{
    return one.kind == other.kind && one.arguments == other.arguments;
}

// "Could not <do> “{path}”: {reason}", one kind per doing ("error.file.read");
// the reason is a system reason's text or an error of its own.
template <typename Reason> TrevalinError fileError(QString kind, QString path, Reason reason)
{
    return TrevalinError(std::move(kind),
        { { QStringLiteral("path"), std::move(path) }, { QStringLiteral("reason"), std::move(reason) } });
}

// The English text of every error kind, by copy key. The built-in copy
// catalog takes these, so each English text is written once.
const QHash<QString, QString> &trevalinErrorEnglishTexts();

// The error's text: `textOf(kind)` gives the text of a kind with its
// "{name}" placeholders, which are filled in one pass (a value is never
// searched for placeholders itself).
QString
renderTrevalinError(const TrevalinError &error, const std::function<QString(const QString &)> &textOf);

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
