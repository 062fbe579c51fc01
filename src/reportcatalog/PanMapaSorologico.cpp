/*
 * Maps the serology window's filters onto a RelMapaSorologico filter: a date, a print option, the
 * first or second sample, and a base that is either the launch date or a bag interval. The bag
 * fields are enabled only for the interval base. A template name chosen elsewhere picks the option
 * through escolheModelo.
 */
#include "PanMapaSorologico.h"
#include "PlanoDoCatalogo.h"
#include "reports/RelSorologia.h"

namespace {
const QStringList kOpcoes = {QStringLiteral("Lançar Dados"), QStringLiteral("Mapa Preenchido"), QStringLiteral("Mapa Provisório")};
const QStringList kAmostras = {QStringLiteral("1ª Amostra"), QStringLiteral("2ª Amostra")};
const QStringList kBases = {QStringLiteral("Data Lançamento"), QStringLiteral("Intervalo de Bolsas")};
} // namespace

QList<FiltroRelatorio> PanMapaSorologico::filtros() const
{
    FiltroRelatorio data;
    data.tipo = FiltroRelatorio::Tipo::Data;
    data.chave = QStringLiteral("data");
    data.rotulo = QStringLiteral("Data");
    data.objectName = QStringLiteral("dtData");
    FiltroRelatorio bolsas;
    bolsas.tipo = FiltroRelatorio::Tipo::Intervalo;
    bolsas.chave = QStringLiteral("bolsa1");
    bolsas.chave2 = QStringLiteral("bolsa2");
    bolsas.rotulo = QStringLiteral("Bolsas");
    bolsas.objectName = QStringLiteral("edtBolsa");
    // The option starts at "Mapa Provisório", the third entry.
    return {data,
            rel::opcoes(QStringLiteral("opcao"), QString(), kOpcoes, kOpcoes.at(2)),
            rel::opcoes(QStringLiteral("amostra"), QStringLiteral("Amostra"), kAmostras, kAmostras.first()),
            rel::opcoes(QStringLiteral("base"), QStringLiteral("Base"), kBases, kBases.first()),
            bolsas};
}

QStringList PanMapaSorologico::modelos() const
{
    return {QStringLiteral("MapaSorologico3"), QStringLiteral("MapaSorologico"), QStringLiteral("MapaSorologico2")};
}

void PanMapaSorologico::escolheModelo(Filtros &f, const QString &modelo) const
{
    const int i = catalogo::indiceModelo(modelos(), modelo);
    // Index 0 (MapaSorologico3) and an unknown name (-1) give the provisional map, 1
    // (MapaSorologico) gives data launching and 2 (MapaSorologico2) gives the filled map.
    f.insert(QStringLiteral("opcao"), kOpcoes.at(i == 1 ? 0 : i == 2 ? 1 : 2));
}

bool PanMapaSorologico::habilitado(const QString &chave, const Filtros &f) const
{
    // the bag numbers count only for the bag interval
    if (chave == QLatin1String("bolsa1") || chave == QLatin1String("bolsa2"))
        return f.value(QStringLiteral("base")).toString() == kBases.at(1);
    return true;
}

PlanoRelatorio PanMapaSorologico::plano(const Filtros &f) const
{
    RelMapaSorologico::Filtro r;
    const int opcao = kOpcoes.indexOf(f.value(QStringLiteral("opcao")).toString());
    // Any text other than the first two options, including none, gives the provisional map.
    r.opcao = opcao == 0 ? RelMapaSorologico::Opcao::LancarDados
        : opcao == 1     ? RelMapaSorologico::Opcao::Preenchido
                         : RelMapaSorologico::Opcao::Provisorio;
    r.data = f.value(QStringLiteral("data")).toDate();
    // Only the exact second-sample text gives 2; everything else means sample 1.
    r.amostra = f.value(QStringLiteral("amostra")).toString() == kAmostras.at(1) ? 2 : 1;
    r.porBolsas = f.value(QStringLiteral("base")).toString() == kBases.at(1);
    // Both bag numbers are read even when the base is the launch date; porBolsas tells the report
    // whether they apply.
    r.bolsaInicial = f.value(QStringLiteral("bolsa1")).toInt();
    r.bolsaFinal = f.value(QStringLiteral("bolsa2")).toInt();
    return catalogo::paraPlano(RelMapaSorologico::plano(r));
}
