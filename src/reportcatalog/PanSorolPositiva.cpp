/*
 * Builds the positive-serology report from a period, a date base, a bag option and an optional
 * exam through RelSorolPositiva, then adds as a text the total of bags counted over the main
 * dataset.
 */
#include "PanSorolPositiva.h"
#include "PlanoDoCatalogo.h"
#include "reports/RelSorologia.h"

namespace {
const QStringList kBases = {QStringLiteral("Data Lac. Sorologia"), QStringLiteral("Data Doação")};
const QStringList kOpcoes = {QStringLiteral("Todas as Bolsas"), QStringLiteral("Bolsas aguadando 2º Amostra"),
                             QStringLiteral("Todas as 1a Amostras")};
} // namespace

QList<FiltroRelatorio> PanSorolPositiva::filtros() const
{
    return {rel::periodo(),
            rel::opcoes(QStringLiteral("base"), QStringLiteral("Data"), kBases, kBases.first()),
            rel::opcoes(QStringLiteral("opcao"), QStringLiteral("Bolsas"), kOpcoes, kOpcoes.first()),
            rel::lista(QStringLiteral("exame"), QStringLiteral("Exame"),
                       QStringLiteral("select CODSOROLOGIA, EXAME from SOROLOGIA where SITUACAO = 'A' order by EXAME"))};
}

PlanoRelatorio PanSorolPositiva::plano(const Filtros &f) const
{
    RelSorolPositiva::Filtro r;
    r.d1 = f.value(QStringLiteral("d1")).toDate();
    r.d2 = f.value(QStringLiteral("d2")).toDate();
    // Only "Data Doação" selects the donation date; any other text filters by serology launch
    // date.
    r.base = f.value(QStringLiteral("base")).toString() == kBases.at(1) ? RelSorolPositiva::Base::DataDoacao
                                                                        : RelSorolPositiva::Base::DataSorologia;
    // A text outside kOpcoes gives -1, which falls to Todas.
    const int opcao = kOpcoes.indexOf(f.value(QStringLiteral("opcao")).toString());
    r.opcao = opcao == 1 ? RelSorolPositiva::Opcao::AguardandoSegunda
        : opcao == 2     ? RelSorolPositiva::Opcao::PrimeirasAmostras
                         : RelSorolPositiva::Opcao::Todas;
    // No exam chosen gives 0.
    r.exame = catalogo::codigo(f, QStringLiteral("exame"));
    return catalogo::paraPlano(RelSorolPositiva::plano(r));
}

void PanSorolPositiva::textosDosDados(const Filtros &, db::Dataset &principal, Textos &textos) const
{
    // The total is computed from the rows of the main dataset it receives and shown in
    // ppTotalBolsas.
    textos.append({QStringLiteral("ppTotalBolsas"), QString::number(RelSorolPositiva::totalBolsas(principal))});
}
