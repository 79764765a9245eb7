#include "model/trevalindocument.h"

#include <QTest>

class DocumentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dayMarkRawTexts();
    void uuidTextIsUpperCase36Characters();
    void uuidsAreReadStrictly_data();
    void uuidsAreReadStrictly();
};

void DocumentTest::dayMarkRawTexts()
{
    QCOMPARE(dayMarkRawValue(DayMark::zero), QStringLiteral("0"));
    QCOMPARE(dayMarkRawValue(DayMark::progress), QStringLiteral("1"));
    QCOMPARE(dayMarkFromRaw(u"0"), DayMark::zero);
    QCOMPARE(dayMarkFromRaw(u"1"), DayMark::progress);
    QCOMPARE(dayMarkFromRaw(u"2"), std::nullopt);
    QCOMPARE(dayMarkFromRaw(u" 1"), std::nullopt);
    QCOMPARE(dayMarkFromRaw(u""), std::nullopt);
}

void DocumentTest::uuidTextIsUpperCase36Characters()
{
    const QUuid id = QUuid::fromString(u"{6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b}");
    QCOMPARE(uuidText(id), QStringLiteral("6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B"));
    QCOMPARE(uuidFromText(uuidText(id)), id);
}

void DocumentTest::uuidsAreReadStrictly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("upper") << QStringLiteral("6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B") << true;
    QTest::newRow("lower") << QStringLiteral("6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b") << true;
    QTest::newRow("mixed") << QStringLiteral("6f1C2b3A-4d5e-4F60-8a7b-9c0D1e2f3a4b") << true;
    QTest::newRow("nil") << QStringLiteral("00000000-0000-0000-0000-000000000000") << true;
    QTest::newRow("braces") << QStringLiteral("{6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4B}") << false;
    QTest::newRow("no hyphens") << QStringLiteral("6F1C2B3A4D5E4F608A7B9C0D1E2F3A4B") << false;
    QTest::newRow("moved hyphen") << QStringLiteral("6F1C2B3-A4D5E-4F60-8A7B-9C0D1E2F3A4B") << false;
    QTest::newRow("not hex") << QStringLiteral("6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4G") << false;
    QTest::newRow("trailing space") << QStringLiteral("6F1C2B3A-4D5E-4F60-8A7B-9C0D1E2F3A4 ") << false;
    QTest::newRow("empty") << QString() << false;
}

void DocumentTest::uuidsAreReadStrictly()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<QUuid> id = uuidFromText(text);
    QCOMPARE(id.has_value(), valid);
    if (valid)
        QCOMPARE(uuidText(*id), text.toUpper());
}

QTEST_GUILESS_MAIN(DocumentTest)
#include "tst_document.moc"
