#pragma once
#include "Relatorio.h"

// "Rel. Solicitações/Transfusões": the requests ("RelSolicitacoes.rtm") or the transfused units
// in five models ("RelTransfusoes.rtm", "RelTransfusoes2.rtm", "TransfusoesGS.rtm",
// "RelTransfReacoes.rtm", "RelTransfConf.rtm").
class PanRelTransfusoes : public Relatorio {
public:
    QString titulo() const override { return QStringLiteral("Relatório de Solicitações/Transfusões"); }
    QList<FiltroRelatorio> filtros() const override;
    QStringList modelos() const override;
    void escolheModelo(Filtros &f, const QString &modelo) const override;
    PlanoRelatorio plano(const Filtros &f) const override;
    void ajusta(Filtros &f, const QString &mudou) const override;
    bool habilitado(const QString &chave, const Filtros &f) const override;
};
