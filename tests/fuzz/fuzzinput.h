#pragma once

#include "config/trevalinconfig.h"
#include "model/trevalindocument.h"

#include <QString>
#include <QUuid>

#include <cstddef>
#include <cstdint>

// Turns fuzz bytes into values, the way libFuzzer's FuzzedDataProvider does,
// but with texts biased towards what breaks Markdown files: block markers,
// comment brackets, table bars, line breaks, control and non-BMP characters.
// Once the bytes run out every read returns zero, so any input gives a value.
class FuzzInput final
{
public:
    FuzzInput(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) { }

    bool exhausted() const { return m_offset >= m_size; }
    std::uint8_t byte();
    bool flag() { return (byte() & 1) != 0; }
    // A number in [0, maximum].
    qsizetype count(qsizetype maximum);
    // Small numbers, the edges of qint64, or eight raw bytes.
    qint64 integer();
    QUuid uuid();
    QString text(qsizetype maximumCharacters);

private:
    char32_t character(std::uint8_t selector);

    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
};

// A document or configuration built from fuzz bytes. Identifiers repeat now and
// then, and category references may name nothing, as in hand-edited files.
TrevalinDocument fuzzDocument(FuzzInput &input);
TrevalinConfig fuzzConfiguration(FuzzInput &input);
