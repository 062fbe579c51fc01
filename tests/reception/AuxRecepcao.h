#pragma once
// Helpers of the reception tests: rows put straight into the database, and typing
// into the windows the way a receptionist does.
#include "core/DataModule.h"
#include "db/Query.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDate>
#include <QTest>
#include <QTimer>
#include <functional>

namespace aux {

struct Pessoa {
    QString nome = QStringLiteral("MARIA DA SILVA");
    QString rg;
    QDate nascimento = QDate(1990, 3, 15);
    bool doador = true;
    bool paciente = false;
    QString sexo = QStringLiteral("Feminino");
};

// A complete person inserted directly; returns his code.
inline int criaPessoa(const Pessoa &p, db::Transaction &tr = DM->Transacao1)
{
    const int cod = int(DM->GetGenID(QStringLiteral("PACIENTEDOADOR")));
    db::Query q(tr, QStringLiteral(
        "insert into PacienteDoador (Controle, RG, Nome, Naturalidade, Nacionalidade, DataNasc, Sexo, CordaPele, "
        "EstadoCivil, Profissao, Endereco, Bairro, Municipio, Paciente, Doador, Status, Reconvocavel) "
        "values (:c, :rg, :nome, 2, 1, :nasc, :sexo, 1, 1, 1, 'RUA A, 10', 'CENTRO', 2, :pac, :doa, 'AG', 'Não')"));
    q.bind("c", cod).bind("rg", p.rg.isEmpty() ? QStringLiteral("RG%1").arg(cod) : p.rg).bind("nome", p.nome);
    q.bind("nasc", p.nascimento).bind("sexo", p.sexo);
    q.bind("pac", p.paciente ? QStringLiteral("S") : QStringLiteral("N"));
    q.bind("doa", p.doador ? QStringLiteral("S") : QStringLiteral("N"));
    q.exec();
    tr.commitRetaining();
    return cod;
}

struct Doacao {
    QString status = QStringLiteral("AG");
    QDate dataLiberado;
    int motivo = 1;
    int codPaciente = 0;
    QDate data;
};

// A donation inserted directly; returns its number.
inline int criaDoacao(int codDoador, const Doacao &d, db::Transaction &tr = DM->Transacao1)
{
    const int cod = int(DM->GetGenID(QStringLiteral("CAMPANHA")));
    db::Query q(tr, QStringLiteral(
        "insert into Doacoes (Controle, DataDoacao, CodDoador, CodMotivoDoacao, CodPaciente, Status, STriagem, "
        "DataLiberado) values (:c, :data, :doador, :motivo, :pac, :status, :status, :lib)"));
    q.bind("c", cod).bind("data", d.data.isValid() ? d.data : DM->DataSistema.addDays(-100)).bind("doador", codDoador);
    q.bind("motivo", d.motivo).bind("pac", d.codPaciente).bind("status", d.status);
    q.bind("lib", d.dataLiberado.isValid() ? QVariant(d.dataLiberado) : QVariant());
    q.exec();
    tr.commitRetaining();
    return cod;
}

inline QVariant valor(const QString &sql, const QVariant &param = QVariant())
{
    db::Query q(DM->Transacao1, sql);
    if (param.isValid())
        q.bind("x", param);
    q.open();
    return q.eof() ? QVariant() : q.value(0);
}

inline int conta(const QString &sql, const QVariant &param = QVariant()) { return valor(sql, param).toInt(); }

// Types text into a widget one character at a time (accents included).
inline void digita(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, c, Qt::NoModifier);
}

// A masked field is entered with Tab, which puts the cursor on its first blank.
inline void naMascara(QLineEdit *e, const QString &text)
{
    e->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(e, text);
}

// Ticks or unticks a check box from the keyboard.
inline void marca(QWidget *box)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
}

// Picks an item of a drop-down list by typing its text, as the keyboard search does.
inline void escolhe(QComboBox *combo, const QString &text)
{
    combo->setFocus();
    QTest::qWait(qApp->keyboardInputInterval() + 50); // a new keyboard search
    digita(combo, text);
}

// Types the start of a name into a searched list and picks the first name it offers.
inline void escolheNaBusca(QComboBox *combo, const QString &text)
{
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_A, Qt::ControlModifier); // over what the field shows
    digita(combo, text);
    QTest::keyClick(combo, Qt::Key_Down);
}

// Runs 'acao' on the modal window of class T once it is up (polled by a timer).
template <typename T>
void quandoAbrir(std::function<void(T *)> acao, int tentativas = 200)
{
    QTimer::singleShot(20, [acao, tentativas] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<T *>(w); t && t->isVisible()) {
                acao(t);
                return;
            }
        if (tentativas > 0)
            quandoAbrir<T>(acao, tentativas - 1);
    });
}

} // namespace aux
