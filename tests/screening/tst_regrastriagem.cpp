// The screening decisions as tables of cases: the vote keys, the result of the
// clinical screening and how typed measures are read.
#include "screening/RegrasTriagem.h"

#include <QTest>

// Both enums are registered with the meta-type system so that resultado_data can use them as
// column types and resultado can QFETCH them.
Q_DECLARE_METATYPE(OpcaoResultado)
Q_DECLARE_METATYPE(CampoResultado)

namespace {
// Flattens a result's name/value pairs into one space-joined string, so one QCOMPARE checks a
// whole list of writes. A null value prints as <vazio> and a date as dd/MM/yyyy, which is how the
// "rejected P" row reads DATALIBERADO=21/06/2024 from the date set in resultado. An empty list
// gives an empty string.
QString descreve(const QList<QPair<QString, QVariant>> &valores)
{
    QStringList out;
    for (const auto &v : valores)
        out << v.first + QLatin1Char('=')
                + (v.second.isNull() ? QStringLiteral("<vazio>")
                   : v.second.typeId() == QMetaType::QDate ? v.second.toDate().toString(QStringLiteral("dd/MM/yyyy"))
                                                           : v.second.toString());
    return out.join(QLatin1Char(' '));
}
} // namespace

class TestRegrasTriagem : public QObject {
    Q_OBJECT
private slots:
    void teclasDoVoto_data()
    {
        QTest::addColumn<QString>("tecla");
        QTest::addColumn<QString>("voto"); // empty: nothing recorded
        // Each key is both the row name and the input. The keys 1, 4 and 7 vote "N", and 3, 6 and
        // 9 vote "S".
        for (const char *t : {"1", "4", "7"})
            QTest::newRow(t) << QString::fromLatin1(t) << QStringLiteral("N");
        for (const char *t : {"3", "6", "9"})
            QTest::newRow(t) << QString::fromLatin1(t) << QStringLiteral("S");
        // Every other key records nothing: the remaining digits, the letters S and N themselves,
        // symbols, two characters and the empty string.
        for (const char *t : {"0", "2", "5", "8", "a", "S", "N", " ", "+", "19", ""})
            QTest::newRow(qPrintable(QStringLiteral("'%1'").arg(QString::fromLatin1(t)))) << QString::fromLatin1(t)
                                                                                         << QString();
        // A digit from another script must not be read as nine.
        QTest::newRow("arabic-indic nine") << QString(QChar(0x0669)) << QString();
    }
    void teclasDoVoto()
    {
        QFETCH(QString, tecla);
        QFETCH(QString, voto);
        const auto v = VotoDaTecla(tecla);
        // Comparing has_value as well tells an empty optional apart from one that holds an empty
        // string.
        QCOMPARE(v.value_or(QString()), voto);
        QCOMPARE(v.has_value(), !voto.isEmpty());
    }

    void resultado_data()
    {
        QTest::addColumn<OpcaoResultado>("opcao");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QVariant>("motivo");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<CampoResultado>("campo");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("valores");
        using O = OpcaoResultado;
        using C = CampoResultado;
        const QVariant nenhum;
        // Choosing nothing is not an error: ok() is true, no field is flagged and no column is
        // written.
        QTest::newRow("nothing chosen") << O::Nenhuma << "" << nenhum << "" << C::Nenhum << "" << "";
        QTest::newRow("approved 450") << O::Aprovado << "450" << nenhum << "" << C::Nenhum << "" << "STRIAGEM=L";
        QTest::newRow("approved 350,5") << O::Aprovado << "350,5" << nenhum << "" << C::Nenhum << "" << "STRIAGEM=L";
        // An approval ignores a reason left in the entry and writes only STRIAGEM.
        QTest::newRow("approved, reason left over") << O::Aprovado << "450" << QVariant(3) << "P" << C::Nenhum << ""
                                                    << "STRIAGEM=L";
        // A volume text that gives no positive amount flags the volume field and writes nothing.
        // This covers empty text, a zero in any form, a blank, a lone comma and letters.
        for (const char *v : {"", "0", "00", "0,0", " ", ",", "abc"})
            QTest::newRow(qPrintable(QStringLiteral("approved without volume '%1'").arg(QString::fromLatin1(v))))
                << O::Aprovado << QString::fromLatin1(v) << nenhum << "" << C::Volume << kMsgVolumeIndicado << "";
        QTest::newRow("rejected without reason") << O::Reprovado << "0" << nenhum << "" << C::Motivo
                                                 << kMsgCamposObrigatorios << "";
        // The reason's type decides the writes. Type P sets STATUS and STRIAGEM to IP with the
        // release date, type D sets ID with a null release date, and any other type writes only
        // the reason.
        QTest::newRow("rejected P") << O::Reprovado << "0" << QVariant(3) << "P" << C::Nenhum << ""
                                    << "REJEICAOTRIAGEM=3 STATUS=IP STRIAGEM=IP DATALIBERADO=21/06/2024";
        QTest::newRow("rejected D") << O::Reprovado << "0" << QVariant(19) << "D" << C::Nenhum << ""
                                    << "REJEICAOTRIAGEM=19 STATUS=ID STRIAGEM=ID DATALIBERADO=<vazio>";
        QTest::newRow("rejected, other type") << O::Reprovado << "0" << QVariant(40) << "N" << C::Nenhum << ""
                                              << "REJEICAOTRIAGEM=40";
    }
    void resultado()
    {
        QFETCH(OpcaoResultado, opcao);
        QFETCH(QString, volume);
        QFETCH(QVariant, motivo);
        QFETCH(QString, tipo);
        QFETCH(CampoResultado, campo);
        QFETCH(QString, mensagem);
        QFETCH(QString, valores);
        EntradaResultado e;
        e.opcao = opcao;
        e.volumeTexto = volume;
        e.motivo = motivo;
        e.tipoMotivo = tipo;
        // The P row expects this date among its writes, and the D row expects it dropped.
        e.dataLiberacao = QDate(2024, 6, 21);
        const ResultadoTriagem r = DecideResultado(e);
        QCOMPARE(r.campo, campo);
        QCOMPARE(r.mensagem, mensagem);
        // ok() must depend on the flagged field alone.
        QCOMPARE(r.ok(), campo == CampoResultado::Nenhum);
        QCOMPARE(descreve(r.valores), valores);
    }

    void medidas_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QVariant>("valor");
        // Empty or blank text is accepted and reads as no measure, which is a null variant.
        QTest::newRow("empty") << "" << true << QVariant();
        QTest::newRow("blank") << "  " << true << QVariant();
        QTest::newRow("whole") << "72" << true << QVariant(72.0);
        QTest::newRow("comma") << "72,5" << true << QVariant(72.5);
        QTest::newRow("point") << "1.75" << true << QVariant(1.75);
        // A trailing comma reads as a whole number, but a leading or lone comma is refused.
        QTest::newRow("trailing comma") << "36," << true << QVariant(36.0);
        QTest::newRow("comma alone") << "," << false << QVariant();
        QTest::newRow("leading comma") << ",5" << false << QVariant();
        QTest::newRow("two commas") << "1,2,3" << false << QVariant();
        QTest::newRow("letters") << "abc" << false << QVariant();
        QTest::newRow("negative") << "-5" << false << QVariant();
        QTest::newRow("thousands") << "1.000,5" << false << QVariant();
    }
    void medidas()
    {
        QFETCH(QString, texto);
        QFETCH(bool, ok);
        QFETCH(QVariant, valor);
        // lido starts non-null, so the empty rows prove that LeMedida writes a null instead of
        // leaving the variant as it was.
        QVariant lido(QStringLiteral("intocado"));
        QCOMPARE(LeMedida(texto, &lido), ok);
        if (ok) {
            QCOMPARE(lido.isNull(), valor.isNull());
            if (!valor.isNull())
                QCOMPARE(lido.toDouble(), valor.toDouble());
        }
        // TextoMedida writes a comma decimal, drops the fraction of whole values and turns a null
        // into an empty string. These checks don't depend on the row.
        QCOMPARE(TextoMedida(72.5), QStringLiteral("72,5"));
        QCOMPARE(TextoMedida(450.0), QStringLiteral("450"));
        QCOMPARE(TextoMedida(QVariant()), QString());
    }

    void filtroCampanha()
    {
        QCOMPARE(FiltroCampanha(false), QStringLiteral("N"));
        QCOMPARE(FiltroCampanha(true), QStringLiteral("S"));
    }
};

// No QApplication is created, since only functions without widgets are called.
QTEST_APPLESS_MAIN(TestRegrasTriagem)
#include "tst_regrastriagem.moc"
