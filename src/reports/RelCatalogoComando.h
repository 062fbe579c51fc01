#pragma once
// The catalogue's reports run without their window (cruorix-admin report NAME --param ...):
// the same data objects and filters, the filters read from name=value parameters.
#include "RelCatalogo.h"

#include <QHash>
#include <QStringList>

class RelCatalogoComando {
public:
    RelCatalogoComando();
    ~RelCatalogoComando();

    // The template's own name when it is one of these reports (any case), else empty.
    static QString nomeCanonico(const QString &nome);
    static QStringList nomes();
    // The parameters each report reads, for the usage text.
    static QString ajuda();

    // Opens the report's data for the parameters (names in lower case). False with the
    // reason when a parameter is wrong.
    bool prepara(const QString &nome, const QHash<QString, QString> &params, PedidoRelatorio &pedido, QString &erro);

private:
    struct Dados;
    std::unique_ptr<Dados> d;
};
