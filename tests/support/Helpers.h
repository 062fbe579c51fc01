#pragma once
// Helpers shared by the widget tests: rows put straight into the database, typing
// as a user does, and opening a window from its menu command.
#include "core/DataModule.h"

#include <QApplication>
#include <QDate>
#include <QList>
#include <QString>
#include <QTimer>
#include <QVariantHash>
#include <QWidget>
#include <functional>

class QWidget;
class TfrmMenuPrincipal;

namespace aux {

struct Pessoa {
    QString nome = QStringLiteral("MARIA DA SILVA");
    QString rg;   // empty: "RG" and the code
    QDate nascimento = QDate(1990, 3, 15);
    bool doador = true;
    bool paciente = false;
    QString sexo = QStringLiteral("Feminino");
};

// A complete person, committed; returns his code.
int criaPessoa(const Pessoa &p = {}, db::Transaction &tr = DM->Transacao1);

struct Doacao {
    QString status = QStringLiteral("AG");   // STATUS
    // the steps' statuses; an empty one is left to the table's default,
    // but for the screening, which is the donation's status then
    QString sTriagem, sColeta, sTipagem, sFracionamento, sSorologia;
    QDate dataLiberado;
    int motivo = 1;
    int codPaciente = 0;
    QDate data;       // invalid: 100 days before DataSistema
    int nBolsa = 0;   // 0: no bag yet
};

// A donation of the donor, committed; returns its number.
int criaDoacao(int codDoador, const Doacao &d = {}, db::Transaction &tr = DM->Transacao1);

// Types text into a widget as a user does: every character is sent with its text and
// no key code (QTest::keyClicks refuses characters outside ASCII, and its key codes
// make a space open a drop-down's list).
void digita(QWidget *w, const QString &texto);

// Opens a menu command's window as a user whose permission list holds these tags
// (tags: menu tags; the command's own one is needed, as at login). Returns the window
// opened, nullptr when the command is not allowed or opened none. For a command that
// opens its window modally, corpo runs on the window while it is up and the window
// is closed afterwards (the call returns once it is gone, with nullptr).
QWidget *abreDoMenu(TfrmMenuPrincipal &menu, const QString &comando, const QList<int> &tags,
                    const std::function<void(QWidget *)> &corpo = {});

// Runs a statement with named parameters and commits it (retaining the transaction).
void exec(const QString &sql, const QVariantHash &params = {}, db::Transaction &tr = DM->Transacao1);

// The audit trail of a donation as committed, oldest first: one
// "TABELA|CAMPO|ANTERIOR|NOVO|JANELA" per row, the unit's code after the table for a
// stock unit's row ("ESTOQUE 12|SITUACAO|Pendente|Liberada|TfrmLiberacao2").
QStringList trilhaAuditoria(int codDoacao);

// A user allowed exactly these menu tags ("16", "17 |50"), with this password (hashed
// as at login); returns his code.
int criaUsuario(const QString &nome, const QString &senha, const QString &tags, const QString &setor,
                bool coleta = false);

// Runs 'acao' on the first visible top-level window of class T once it is up (polled by
// a timer), e.g. a modal window opened by the code under test.
template <typename T>
void quandoAbrir(std::function<void(T *)> acao, int tentativas = 300)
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
