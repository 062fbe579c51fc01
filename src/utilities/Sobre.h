#pragma once
#include "core/WindowBase.h"

#include <QList>
#include <QPair>

class QPushButton;
class QTableWidget;
struct Configuracao;
namespace db {
class Transaction;
}

// "Sobre o Sistema": the program's version, the database it is connected to (never its
// password), the engine's version and the installation settings.
class TfrmSobre : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmSobre(QWidget *parent = nullptr);
    QTableWidget *grdInformacoes;
    QPushButton *btnFechar;
};

// The lines the window shows, as (item, value); the database password and the scrambler
// key are never among the values.
QList<QPair<QString, QString>> informacoesDoSistema(const Configuracao &cfg, const QString &caminhoBanco,
                                                    const QString &usuarioBanco, const QString &versaoMotor);
// The engine's version as the connected database reports it.
QString versaoDoMotor(db::Transaction &tr);
