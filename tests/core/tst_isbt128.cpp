// ISBT 128 donation identification: check character, the identification of a bag and what
// a bag reader field turns into a collection bag number.
#include "core/Isbt128.h"

#include <QTest>

using namespace isbt128;

// The *_data slots each fill a table, and the slot of the same name runs once per row, reading the
// columns back with QFETCH.
class TestIsbt128 : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs the data characters with the expected check character. An empty expectation
    // means the function returns a null QChar: a lower-case letter, a star, a blank or empty input
    // is refused rather than computed.
    void checkCharacter_data()
    {
        QTest::addColumn<QString>("dados");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("published example") << "G123498654321" << "H";
        QTest::newRow("digits only facility") << "7700126100001" << "2";
        QTest::newRow("other year, same bag") << "G123426654321" << "U";
        QTest::newRow("first of a year") << "A999926000001" << "8";
        QTest::newRow("gives the letter Y") << "W123405000001" << "Y";
        // The input need not be thirteen characters long, since a single "0" still gets a check
        // character.
        QTest::newRow("single zero") << "0" << "1";
        QTest::newRow("lower case refused") << "g123498654321" << "";
        QTest::newRow("star is no input") << "G12349865432*" << "";
        QTest::newRow("blank refused") << "G1234 98654321" << "";
        QTest::newRow("empty") << "" << "";
    }
    void checkCharacter()
    {
        QFETCH(QString, dados);
        QFETCH(QString, esperado);
        const QChar c = caractereVerificador(dados);
        // A null QChar becomes an empty QString, so refused inputs and real results compare in the
        // same string column.
        QCOMPARE(c.isNull() ? QString() : QString(c), esperado);
    }

    // The defining property of mod 37-2: any one character changed, or two neighbours
    // swapped, changes the check character.
    void checkCharacterCatchesTypingErrors()
    {
        const QString base = QStringLiteral("G123498654321");
        const QChar certo = caractereVerificador(base);
        const QString alfabeto = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        // At each position every other alphabet character is substituted, giving 13 positions × 35
        // others = 455 variants, and then the pair starting there is swapped.
        for (int i = 0; i < base.size(); ++i) {
            for (const QChar c : alfabeto) {
                if (c == base.at(i))
                    continue;
                QString t = base;
                t[i] = c;
                QVERIFY2(caractereVerificador(t) != certo, qPrintable(t));
            }
            // Swapping two equal neighbours would leave the text unchanged, so those pairs are
            // skipped. The last position has no right neighbour to swap with.
            if (i + 1 < base.size() && base.at(i) != base.at(i + 1)) {
                QString t = base;
                std::swap(t[i], t[i + 1]);
                QVERIFY2(caractereVerificador(t) != certo, qPrintable(t));
            }
        }
    }

    void identificationOfABag_data()
    {
        QTest::addColumn<QString>("estabelecimento");
        QTest::addColumn<QDate>("data");
        QTest::addColumn<int>("nBolsa");
        QTest::addColumn<QString>("barras");   // empty: none
        QTest::addColumn<QString>("legivel");
        QTest::addColumn<QString>("verificador");
        // The bar code is "=" followed by the facility, a two-digit year, a six-digit bag number
        // and two flag digits. The readable text has the same parts split by blanks: facility
        // G1234, year 1998 and bag 654321 give "G1234 98 654321 00".
        QTest::newRow("published example") << "G1234" << QDate(1998, 3, 2) << 654321 << "=G12349865432100"
                                           << "G1234 98 654321 00" << "H";
        // The two adjacent literals are joined at compile time into "=770012610000100".
        QTest::newRow("small bag number padded") << "77001" << QDate(2026, 12, 15) << 100001 << "=7700126100001" "00"
                                                 << "77001 26 100001 00" << "2";
        // Blanks around the facility are trimmed and lower case is raised, so " g1234 " yields the
        // same parts as G1234.
        QTest::newRow("facility typed in lower case") << " g1234 " << QDate(2026, 1, 1) << 654321
                                                      << "=G12342665432100" << "G1234 26 654321 00" << "U";
        // An empty bar code means no identification is expected. Bag 1000000 needs seven digits,
        // and a facility starting with O, shorter than five characters or missing, a null date and
        // bag 0 are each refused.
        QTest::newRow("bag number beyond six digits") << "G1234" << QDate(2026, 1, 1) << 1000000 << "" << "" << "";
        QTest::newRow("facility starting with O") << "O1234" << QDate(2026, 1, 1) << 100001 << "" << "" << "";
        QTest::newRow("facility too short") << "G123" << QDate(2026, 1, 1) << 100001 << "" << "" << "";
        QTest::newRow("no facility") << "" << QDate(2026, 1, 1) << 100001 << "" << "" << "";
        QTest::newRow("no date") << "G1234" << QDate() << 100001 << "" << "" << "";
        QTest::newRow("no bag") << "G1234" << QDate(2026, 1, 1) << 0 << "" << "" << "";
    }
    void identificationOfABag()
    {
        QFETCH(QString, estabelecimento);
        QFETCH(QDate, data);
        QFETCH(int, nBolsa);
        QFETCH(QString, barras);
        QFETCH(QString, legivel);
        QFETCH(QString, verificador);
        const auto id = daBolsa(estabelecimento, data, nBolsa);
        // has_value must match whether the row gives a bar code, and refused rows stop here before
        // the optional is dereferenced.
        QCOMPARE(id.has_value(), !barras.isEmpty());
        if (!id)
            return;
        QCOMPARE(id->codigoBarras(), barras);
        QCOMPARE(id->textoLegivel(), legivel);
        QCOMPARE(QString(id->verificador()), verificador);
        // what the label prints comes back as the bag number from the scanner and from typing
        const Config cfg {true, estabelecimento};
        QCOMPARE(bolsaLida(id->codigoBarras(), cfg), nBolsa);
        // The typed form is the readable text, one blank and then the check character, which is
        // what a label shows under its bar code.
        QCOMPARE(bolsaLida(id->textoLegivel() + QLatin1Char(' ') + id->verificador(), cfg), nBolsa);
    }

    // Each row is a field as read, the setting, and the bag number expected with facility G1234
    // configured. A 0 means the field is not taken for a bag.
    void readerField_data()
    {
        QTest::addColumn<QString>("lido");
        QTest::addColumn<bool>("ligado");
        QTest::addColumn<int>("nBolsa");
        // A bare number passes through unchanged whether the setting is on or off.
        QTest::newRow("bare number, setting off") << "100123" << false << 100123;
        QTest::newRow("bare number, setting on") << "100123" << true << 100123;
        QTest::newRow("bare number with blanks") << " 100123 " << true << 100123;
        QTest::newRow("scanned") << "=G12349865432100" << true << 654321;
        // With the setting off, a scanned identification is not turned into a bag number.
        QTest::newRow("scanned, setting off") << "=G12349865432100" << false << 0;
        // A scanned code must carry the configured facility and the two flag digits, and must not
        // carry a check character.
        QTest::newRow("scanned, other facility") << "=G99999865432100" << true << 0;
        QTest::newRow("scanned without flags") << "=G123498654321" << true << 0;
        QTest::newRow("scanned with a check character") << "=G12349865432100H" << true << 0;
        // In typed form the flags and the check character are optional, but a check character that
        // is present must match: H is right for G123498654321, while J and U are not.
        QTest::newRow("typed, thirteen") << "G123498654321" << true << 654321;
        QTest::newRow("typed, lower case") << "g123498654321" << true << 654321;
        QTest::newRow("typed with check") << "G123498654321H" << true << 654321;
        QTest::newRow("typed with wrong check") << "G123498654321J" << true << 0;
        QTest::newRow("typed with flags and check") << "G1234 98 654321 00 H" << true << 654321;
        QTest::newRow("typed with flags and wrong check") << "G1234 98 654321 00 U" << true << 0;
        QTest::newRow("one digit missing") << "G12349865432" << true << 0;
        QTest::newRow("letters only") << "ABC" << true << 0;
        QTest::newRow("empty") << "" << true << 0;
        // The six-digit sequence 000123 gives the number 123.
        QTest::newRow("sequence zero padded") << "=G12342600012300" << true << 123;
    }
    void readerField()
    {
        QFETCH(QString, lido);
        QFETCH(bool, ligado);
        QFETCH(int, nBolsa);
        QCOMPARE(bolsaLida(lido, Config {ligado, QStringLiteral("G1234")}), nBolsa);
    }

    void readerFieldNeedsAValidFacility()
    {
        // with no facility configured an identification is never taken for a bag
        QCOMPARE(bolsaLida(QStringLiteral("=G12349865432100"), Config {true, QString()}), 0);
        // Without a facility, identifications are refused, but a bare number is still returned as
        // it is.
        QCOMPARE(bolsaLida(QStringLiteral("100123"), Config {true, QString()}), 100123);
    }
};

QTEST_GUILESS_MAIN(TestIsbt128)
#include "tst_isbt128.moc"
