#pragma once
#include <QList>
#include <QString>

// The main menu as data: the window builds its menus from it, the users window
// builds its permission check list from it, and the registry opens its windows.
enum class OpenMode { Show, Modal, Nothing, Login, Quit, Separator };

struct MenuCommand {
    QString title;        // as shown, with its accelerator mark if any
    int tag = 0;
    QString window;       // window class opened (empty for none)
    OpenMode mode = OpenMode::Nothing;
    QString option;       // panel of the report window, sector of sample reception...
};

struct MenuGroup {
    QString title;
    QList<MenuCommand> commands;
};

const QList<MenuGroup> &menuPrincipal();

// Title without a leading "&".
QString semAcelerador(const QString &title);

// Lines of the permission check list: header lines (not checkable) and command lines,
// each "TT - Title" with the tag right-aligned in two characters.
struct LinhaPermissao {
    QString texto;
    int tag = 0;
    bool cabecalho = false;
};
QList<LinhaPermissao> linhasPermissao();

// "1 |2 |14" from the tags of the checked lines (first two characters, trimmed).
QString montaListaPermissao(const QStringList &linhasMarcadas);
