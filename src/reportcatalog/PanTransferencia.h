#pragma once
#include "Relatorio.h"

// "Transf./Devoluções Estoque": the stock movements of a period ("RelTransferencia.rtm").
class PanTransferencia : public Relatorio {
public:
    QString titulo() const override { return QStringLiteral("Relatório de Transferências/Devoluções de Estoque"); }
    QList<FiltroRelatorio> filtros() const override;
    QStringList modelos() const override { return {QStringLiteral("RelTransferencia")}; }
    PlanoRelatorio plano(const Filtros &f) const override;
};
