// Shared text and number services, as tables of cases.
#include "core/Funcoes.h"
#include "core/Senha.h"
#include "core/Ui.h"
#include "core/IniFile.h"
#include "core/DataModule.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QSet>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <sys/stat.h>
#include <QTest>
#include <QVBoxLayout>

class TestFuncoes : public QObject {
    Q_OBJECT
private slots:
    void iniciais_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("iniciais");
        QTest::newRow("particle da") << "Maria da Silva" << "MS";
        QTest::newRow("dos and last word") << "José dos Santos Neto" << "JSN";
        QTest::newRow("first word never a particle") << "De Souza" << "DS";
        QTest::newRow("particle at the end") << "Pedro de" << "PD";
        QTest::newRow("das e del are not particles") << "Ana das Dores" << "ADD";
        QTest::newRow("e is not a particle") << "Rita e Souza" << "RES";
        QTest::newRow("blanks around, mixed case") << "  ana maria DE souza " << "AMS";
        QTest::newRow("two blanks") << "Ana  Maria" << "A M";
        QTest::newRow("accented") << "élida do ó" << "ÉÓ";
        QTest::newRow("one word") << "Xuxa" << "X";
        QTest::newRow("empty") << "   " << "";
    }
    void iniciais()
    {
        QFETCH(QString, nome);
        QFETCH(QString, iniciais);
        QCOMPARE(IniciaisdoNome(nome), iniciais);
    }

    void completaValor_data()
    {
        QTest::addColumn<QString>("fill");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("result");
        QTest::newRow("menu tag 7") << " " << 2 << "7" << "N" << "E" << " 7";
        QTest::newRow("menu tag 12") << " " << 2 << "12" << "N" << "E" << "12";
        QTest::newRow("longer never cut") << " " << 2 << "123" << "N" << "E" << "123";
        QTest::newRow("decimal comma removed") << "0" << 6 << "12,50" << "S" << "E" << "001250";
        QTest::newRow("right side") << "*" << 5 << "ab" << "N" << "D" << "ab***";
        QTest::newRow("empty value") << "0" << 3 << "" << "N" << "E" << "000";
    }
    void completaValor()
    {
        QFETCH(QString, fill);
        QFETCH(int, width);
        QFETCH(QString, value);
        QFETCH(QString, decimal);
        QFETCH(QString, side);
        QFETCH(QString, result);
        QCOMPARE(CompletaValor(fill, width, value, decimal, side), result);
    }

    void converteValorPonto()
    {
        QCOMPARE(ConverteValorPonto(QStringLiteral(" 1.25 ")), 1.25);
        QCOMPARE(ConverteValorPonto(QStringLiteral("0,082")), 0.082);
        QCOMPARE(ConverteValorPonto(QStringLiteral("")), 0.0);
        QCOMPARE(ConverteValorPonto(QStringLiteral("-3")), -3.0);
    }

    void converteValorPontoRecusa_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::newRow("letras") << "abc";
        QTest::newRow("ponto e vírgula") << "1.234,5";
        QTest::newRow("letra no meio") << " 1.x ";
        QTest::newRow("infinito") << "1e999";
        QTest::newRow("menos infinito") << "-1e999";
        QTest::newRow("nan") << "nan";
        QTest::newRow("inf") << "inf";
    }
    // Not a finite number: refused with a text the user can read.
    void converteValorPontoRecusa()
    {
        QFETCH(QString, texto);
        try {
            const double v = ConverteValorPonto(texto);
            QFAIL(qPrintable(QStringLiteral("read as %1").arg(v)));
        } catch (const ConversionError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("'%1' não é um número válido").arg(texto.trimmed()));
        }
    }

    void cpf_data()
    {
        QTest::addColumn<QString>("cpf");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid") << "529.982.247-25" << true;
        QTest::newRow("valid 2") << "111.444.777-35" << true;
        QTest::newRow("first check digit 0 rule") << "123.456.789-09" << true;
        QTest::newRow("wrong digit") << "529.982.247-26" << false;
        QTest::newRow("repeated digits pass") << "000.000.000-00" << true;
        QTest::newRow("empty mask") << "   .   .   -  " << false;
        QTest::newRow("blank among digits") << "529.98 .247-25" << false;
        QTest::newRow("letter") << "529.98A.247-25" << false;
        QTest::newRow("too short") << "5" << false;
    }
    void cpf()
    {
        QFETCH(QString, cpf);
        QFETCH(bool, valid);
        QCOMPARE(ValidaCPF(cpf), valid);
    }

    void cnpj_data()
    {
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid") << "11.222.333/0001-81" << true;
        QTest::newRow("valid 2") << "11.444.777/0001-61" << true;
        QTest::newRow("wrong digit") << "11.222.333/0001-82" << false;
        QTest::newRow("empty mask") << "  .   .   /    -  " << false;
        QTest::newRow("digit missing") << "11.222.333/001-81" << false;
        QTest::newRow("blank among digits") << "11.222.3 3/0001-81" << false;
    }
    void cnpj()
    {
        QFETCH(QString, cnpj);
        QFETCH(bool, valid);
        QCOMPARE(ValidaCNPJ(cnpj), valid);
    }

    void dataDigitada_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("vazia");
        QTest::addColumn<QDate>("data");
        QTest::newRow("nada") << QString() << true << QDate();
        QTest::newRow("so a mascara") << QStringLiteral("//") << true << QDate();
        QTest::newRow("mascara com brancos") << QStringLiteral("  /  /    ") << true << QDate();
        QTest::newRow("valida") << QStringLiteral("29/02/2024") << false << QDate(2024, 2, 29);
        QTest::newRow("dia que nao existe") << QStringLiteral("29/02/2025") << false << QDate();
        QTest::newRow("mes 13") << QStringLiteral("10/13/2025") << false << QDate();
        QTest::newRow("pela metade") << QStringLiteral("12/05/") << false << QDate();
        QTest::newRow("ano curto") << QStringLiteral("12/05/25") << false << QDate();
    }
    void dataDigitada()
    {
        QFETCH(QString, texto);
        bool vazia = false;
        const QDate d = LeDataDigitada(texto, &vazia);
        QTEST(vazia, "vazia");
        QTEST(d, "data");
    }

    void direitaTexto()
    {
        QCOMPARE(DireitaTexto(QStringLiteral("529.982.247-25"), 2), QStringLiteral("25"));
        QCOMPARE(DireitaTexto(QStringLiteral("ab"), 5), QStringLiteral("ab"));
        QCOMPARE(DireitaTexto(QStringLiteral("ab"), 0), QString());
    }

    void embaralhaTexto()
    {
        const QString key = QStringLiteral("SANGU");
        const QStringList texts = {QString(), QStringLiteral("1 |2 |14"), QStringLiteral("Senha@2026"),
                                   QStringLiteral("ação çÃ õ"), QString(300, QLatin1Char('z'))};
        for (const QString &t : texts) {
            const QString once = EmbaralhaTexto(t, key);
            QCOMPARE(once.size(), t.size());
            if (!t.isEmpty())
                QVERIFY(once != t);
            QCOMPARE(EmbaralhaTexto(once, key), t);
        }
        // another key cannot read it back
        QVERIFY(EmbaralhaTexto(EmbaralhaTexto(QStringLiteral("1 |2"), key), QStringLiteral("OUTRA"))
                != QStringLiteral("1 |2"));
    }

    void pertenceLista_data()
    {
        QTest::addColumn<QString>("lista");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("pertence");
        QTest::newRow("first") << "1 |2 |14" << "1" << true;
        QTest::newRow("last") << "1 |2 |14" << "14" << true;
        QTest::newRow("not a prefix") << "1 |2 |14" << "4" << false;
        QTest::newRow("padded tag entry") << " 7 |12" << "7" << true;
        QTest::newRow("empty list") << "" << "0" << false;
        QTest::newRow("single") << "0" << "0" << true;
    }
    void pertenceLista()
    {
        QFETCH(QString, lista);
        QFETCH(QString, tag);
        QFETCH(bool, pertence);
        QCOMPARE(PertenceLista(lista, tag), pertence);
    }

    void senhas()
    {
        const QString key = QStringLiteral("SANGU");
        const QString hash = hashSenha(QStringLiteral("Sangue#1"));
        QVERIFY(isHashSenha(hash));
        QVERIFY(!hash.contains(QLatin1String("Sangue")));
        QCOMPARE(verificaSenha(hash, QStringLiteral("Sangue#1"), key), ResultadoSenha::Valida);
        QCOMPARE(verificaSenha(hash, QStringLiteral("sangue#1"), key), ResultadoSenha::Invalida);
        const QString legacy = EmbaralhaTexto(QStringLiteral("VELHA"), key);
        QCOMPARE(verificaSenha(legacy, QStringLiteral("VELHA"), key), ResultadoSenha::ValidaLegada);
        QCOMPARE(verificaSenha(legacy, QStringLiteral("velha"), key), ResultadoSenha::Invalida);
        QCOMPARE(verificaSenha(QString(), QString(), key), ResultadoSenha::Invalida);
    }

    void iniIgnoresCase()
    {
        QTemporaryFile f;
        QVERIFY(f.open());
        f.write("[bancodedados]\ncaminho = /dados/cruorix.fdb\n[UNIDADE_TRANSFUSIONAL]\nid_und_transf=x\n");
        f.close();
        IniFile ini;
        QVERIFY(ini.load(f.fileName()));
        QCOMPARE(ini.readString("BancodeDados", "Caminho"), QStringLiteral("/dados/cruorix.fdb"));
        QCOMPARE(ini.readInteger("UNIDADE_TRANSFUSIONAL", "ID_UND_TRANSF", 1), 1); // not a number: default
        QCOMPARE(ini.readString("Relatorios", "Caminho", "def"), QStringLiteral("def"));
        IniFile missing;
        QVERIFY(!missing.load(f.fileName() + ".nao-existe"));
        QCOMPARE(missing.readString("BancodeDados", "Caminho"), QString());
    }

    // Comments after values, a UTF-8 mark, Latin-1 text and CR LF line ends.
    void iniComments_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QByteArray base = "[BancodeDados]\r\n"
                                "Caminho=/var/lib/cruorix/cruorix.fdb     ; a local file\r\n"
                                "Usuario=SYSDBA\t; ISC_USER overrides\r\n"
                                "Senha=   ; never shown\r\n"
                                "; Caminho=/not/this\r\n"
                                "[Instalacao] ; settings of this installation\r\n"
                                "ChaveEmbaralhamento=SANGU                ; the key\r\n"
                                "CodigoLaboratorio=a;b\r\n"
                                "CodigoServico=;x\r\n";
        QTest::newRow("path") << base << "BancodeDados" << "Caminho" << "/var/lib/cruorix/cruorix.fdb";
        QTest::newRow("after a tab") << base << "BancodeDados" << "Usuario" << "SYSDBA";
        QTest::newRow("only a comment") << base << "BancodeDados" << "Senha" << "";
        QTest::newRow("section with a comment") << base << "Instalacao" << "ChaveEmbaralhamento" << "SANGU";
        QTest::newRow("; inside a word") << base << "Instalacao" << "CodigoLaboratorio" << "a;b";
        QTest::newRow("; first in the value") << base << "Instalacao" << "CodigoServico" << ";x";
        const QByteArray utf8 = QStringLiteral("[Relatorios]\nCaminho=/srv/relatórios ; modelos\n").toUtf8();
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF") + utf8 << "Relatorios" << "Caminho" << "/srv/relatórios";
        QTest::newRow("UTF-8") << utf8 << "Relatorios" << "Caminho" << "/srv/relatórios";
        QTest::newRow("Latin-1") << QByteArray("[Relatorios]\r\nCaminho=/srv/relat\xF3rios\r\n") << "Relatorios"
                                 << "Caminho" << "/srv/relatórios";
    }

    void iniComments()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QTemporaryFile f;
        QVERIFY(f.open());
        f.write(bytes);
        f.close();
        IniFile ini;
        QVERIFY(ini.load(f.fileName()));
        QCOMPARE(ini.readString(section, key, QStringLiteral("<default>")), expected);
    }

    // The sample of the README, copied as it stands, gives the values it documents.
    void iniReadmeSample()
    {
        QFile readme(TestEnv::sourceDir() + QStringLiteral("/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(readme.readAll());
        const int start = text.indexOf(QStringLiteral("    [BancodeDados]"));
        QVERIFY(start > 0);
        QStringList sample;
        for (const QString &line : text.mid(start).split(QLatin1Char('\n'))) {
            if (!line.startsWith(QLatin1String("    ")))
                break;
            sample << line.mid(4);
        }
        QTemporaryFile f;
        QVERIFY(f.open());
        f.write(sample.join(QLatin1Char('\n')).toUtf8());
        f.close();
        qunsetenv("ISC_USER");
        qunsetenv("ISC_PASSWORD");
        const Configuracao c = Configuracao::read(f.fileName());
        QVERIFY(c.iniFound);
        QCOMPARE(c.caminhoBanco, QStringLiteral("/var/lib/cruorix/cruorix.fdb"));
        QCOMPARE(c.usuarioBanco, QStringLiteral("SYSDBA"));
        QCOMPARE(c.senhaBanco, QString());
        QCOMPARE(c.caminhoRelatorios, QStringLiteral("/opt/cruorix/templates"));
        QCOMPARE(c.caminhoImportarMatrix, QStringLiteral("/srv/leitora"));
        QCOMPARE(c.idUnidadeTransfusional, 1);
        QCOMPARE(c.chaveEmbaralhamento, QStringLiteral("SANGU"));
        QCOMPARE(c.codigoLaboratorio, QStringLiteral("LAB"));
        QCOMPARE(c.pastaImpressao, QString());
    }

    // Only a regular file of a sane size is read; anything else reads as no file.
    void iniRefusesOtherFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString big = dir.filePath(QStringLiteral("big.ini"));
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[BancodeDados]\nCaminho=/x.fdb\n");
        f.write(QByteArray(300 * 1024, ' '));
        f.close();
        const QString fifo = dir.filePath(QStringLiteral("fifo.ini"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        for (const QString &path : {big, fifo, dir.path(), QStringLiteral("/dev/zero")}) {
            IniFile ini;
            QElapsedTimer t;
            t.start();
            QVERIFY2(!ini.load(path), qPrintable(path));
            QVERIFY(t.elapsed() < 2000);
            QCOMPARE(ini.readString(QStringLiteral("BancodeDados"), QStringLiteral("Caminho")), QString());
        }
    }

    // Lists laid out in columns need a font whose characters measure alike, whatever
    // the system's "monospace" names.
    void fixedFont()
    {
        auto larguras = [](const QFont &f) {
            const QFontMetricsF fm(f);
            QSet<qreal> w;
            for (const QChar c : QStringLiteral("iMW.0 |_ÇãÉl1"))
                w.insert(qRound(fm.horizontalAdvance(c) * 100) / 100.0);
            return w;
        };
        const QFont f = fonteFixa();
        QCOMPARE(QFontInfo(f).family(), QStringLiteral("DejaVu Sans Mono")); // brought by fonts-dejavu-core
        QCOMPARE(larguras(f).size(), 1);
        QFont bold = f;
        bold.setBold(true);
        QCOMPARE(larguras(bold).size(), 1);
        QCOMPARE(QFontMetricsF(bold).horizontalAdvance(QStringLiteral("Bolsa 12")),
                 QFontMetricsF(f).horizontalAdvance(QStringLiteral("Bolsa 12")));
        // a proportional font asked for is passed over for one that measures fixed
        QFont sans = QApplication::font();
        sans.setFamilies({QStringLiteral("DejaVu Sans")});
        QVERIFY(larguras(sans).size() > 1);
        QVERIFY(!larguraFixa(sans));
        const QFont fallback = escolheFonteFixa({QStringLiteral("DejaVu Sans"), QStringLiteral("Nenhuma Fonte Assim")});
        QCOMPARE(larguras(fallback).size(), 1);
        const QFont second = escolheFonteFixa({QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans Mono")});
        QCOMPARE(QFontInfo(second).family(), QStringLiteral("DejaVu Sans Mono"));
    }

    void buttonStates()
    {
        QWidget w;
        auto *salvar = new QPushButton("F11 - Salvar", &w);
        auto *desistir = new QPushButton("F12 - Desistir", &w);
        auto *novo = new QPushButton("F5 - Novo", &w);
        auto *sair = new QPushButton("Sair", &w);
        setTag(salvar, 0);
        setTag(desistir, 0);
        setTag(novo, 1);
        setTag(sair, 2);
        btnEstado(0, &w); // browsing
        QVERIFY(!salvar->isEnabled() && !desistir->isEnabled());
        QVERIFY(novo->isEnabled() && sair->isEnabled());
        btnEstado(1, &w); // editing
        QVERIFY(salvar->isEnabled() && desistir->isEnabled());
        QVERIFY(!novo->isEnabled() && sair->isEnabled());
    }

    void enterMovesLikeTab()
    {
        QWidget w;
        auto *lay = new QVBoxLayout(&w);
        auto *a = new QLineEdit(&w);
        auto *combo = new QComboBox(&w);
        combo->addItems({"A", "B"});
        auto *b = new QLineEdit(&w);
        lay->addWidget(a);
        lay->addWidget(combo);
        lay->addWidget(b);
        new EnterAsTab(&w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        a->setFocus();
        QTest::keyClick(a, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), combo);
        QVERIFY(PassaCampo(&w));
        QTest::keyClick(combo, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), b);
    }
};

QTEST_MAIN(TestFuncoes)
#include "tst_funcoes.moc"
