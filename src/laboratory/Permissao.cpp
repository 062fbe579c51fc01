/*
 * Decides whether the logged-in user may open a window class. It finds the menu command that opens
 * the window and tests that command's tag against the permission text read from the logon dataset.
 * verificaPermissaoJanela runs the same check and, on refusal, warns with the command's title.
 */
#include "Permissao.h"

#include "core/DataModule.h"
#include "core/Funcoes.h"
#include "core/Menu.h"
#include "core/Messages.h"

const QString kMsgSemPermissao = QStringLiteral("Você não tem permissão para acessar: ");

namespace {
const MenuCommand *comandoDaJanela(const QString &windowClass)
{
    for (const MenuGroup &g : menuPrincipal())
        for (const MenuCommand &c : g.commands)
            if (c.window == windowClass)
                return &c;
    return nullptr;
}
} // namespace

bool permissaoJanela(const QString &windowClass)
{
    const MenuCommand *c = comandoDaJanela(windowClass);
    // A window class that no menu command opens is never restricted.
    if (!c)
        return true;
    // Without an open logon dataset that has a PERMISSAO column, the answer is a refusal rather
    // than an error.
    if (!DM || !DM->qrLogon.isOpen() || DM->qrLogon.fieldIndex(QStringLiteral("PERMISSAO")) < 0)
        return false;
    const QString lista = DM->EmbaralhaTexto(DM->qrLogon.value(QStringLiteral("PERMISSAO")).toString());
    return PertenceLista(lista, QString::number(c->tag));
}

bool verificaPermissaoJanela(const QString &windowClass)
{
    if (permissaoJanela(windowClass))
        return true;
    const MenuCommand *c = comandoDaJanela(windowClass);
    msgAviso(kMsgSemPermissao + (c ? semAcelerador(c->title) : windowClass));
    return false;
}
