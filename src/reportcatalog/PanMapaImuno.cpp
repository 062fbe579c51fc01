/*
 * Turns the immunohematology window's filters into a RelMapaImuno filter and plan: a launch
 * period, one of three print options, an automatic or manual layout and a manufacturer. Reagent
 * lots move between the window and the filters through poeReagentes and reagentesDe. When no lots
 * were passed in, plano reads the saved ones from the database.
 */
#include "PanMapaImuno.h"
#include "PlanoDoCatalogo.h"

#include "core/DataModule.h"
#include "reports/RelImuno.h"

namespace {
// The positions matter: plano maps index 1 to the filled map and index 2 to ImunoGS, and anything
// else to data launching.
const QStringList kOpcoes = {QStringLiteral("Lançar Dados"), QStringLiteral("Mapa Preenchido"), QStringLiteral("Imuno X G.S.")};
const QStringList kModelos = {QStringLiteral("Automático"), QStringLiteral("Manual")};
QString chaveLote(int i) { return QStringLiteral("lote%1").arg(i); }
QString chaveValidade(int i) { return QStringLiteral("validade%1").arg(i); }
} // namespace

QList<FiltroRelatorio> PanMapaImuno::filtros() const
{
    FiltroRelatorio periodo = rel::periodo(QStringLiteral("Data Lançamento:"));
    FiltroRelatorio fabricante;
    fabricante.tipo = FiltroRelatorio::Tipo::Texto;
    fabricante.chave = QStringLiteral("fabricante");
    fabricante.rotulo = QStringLiteral("Fabricante");
    fabricante.inicial = QStringLiteral("FRESENIUS KABI");
    fabricante.objectName = QStringLiteral("edtFabricante");
    return {periodo, rel::opcoes(QStringLiteral("opcao"), QString(), kOpcoes, kOpcoes.first()),
            rel::opcoes(QStringLiteral("modelo"), QStringLiteral("Modelo"), kModelos, kModelos.first()), fabricante};
}

QStringList PanMapaImuno::modelos() const
{
    return {QStringLiteral("MapaImuno"), QStringLiteral("MapaImuno_Manual"), QStringLiteral("MapaImuno2"),
            QStringLiteral("ImunoGS")};
}

void PanMapaImuno::escolheModelo(Filtros &f, const QString &modelo) const
{
    const int i = catalogo::indiceModelo(modelos(), modelo);
    // Template index to option: 0 and 1 (MapaImuno, MapaImuno_Manual) launch data, 2 gives the
    // filled map and 3 gives ImunoGS. An unknown name (-1) falls to the first option. The layout
    // is Manual only for index 1.
    f.insert(QStringLiteral("opcao"), kOpcoes.at(i == 2 ? 1 : i == 3 ? 2 : 0));
    f.insert(QStringLiteral("modelo"), kModelos.at(i == 1 ? 1 : 0));
}

void PanMapaImuno::poeReagentes(Filtros &f, const Reagentes &r)
{
    // Every pair from 0 to Reagentes::kQtd - 1 is written, so the presence of lote0 later tells
    // plano that the lots came from the window.
    for (int i = 0; i < Reagentes::kQtd; ++i) {
        f.insert(chaveLote(i), r.lote[i]);
        f.insert(chaveValidade(i), r.validade[i]);
    }
}

Reagentes PanMapaImuno::reagentesDe(const Filtros &f)
{
    Reagentes r;
    for (int i = 0; i < Reagentes::kQtd; ++i) {
        r.lote[i] = f.value(chaveLote(i)).toString();
        r.validade[i] = f.value(chaveValidade(i)).toString();
    }
    return r;
}

PlanoRelatorio PanMapaImuno::plano(const Filtros &f) const
{
    RelMapaImuno::Filtro r;
    r.d1 = f.value(QStringLiteral("d1")).toDate();
    r.d2 = f.value(QStringLiteral("d2")).toDate();
    // A text that is not in kOpcoes gives -1, which prints the launch sheet.
    const int opcao = kOpcoes.indexOf(f.value(QStringLiteral("opcao")).toString());
    r.opcao = opcao == 1 ? RelMapaImuno::Opcao::Preenchido
        : opcao == 2     ? RelMapaImuno::Opcao::ImunoGS
                         : RelMapaImuno::Opcao::LancarDados;
    r.modelo = f.value(QStringLiteral("modelo")).toString() == kModelos.at(1) ? RelMapaImuno::Modelo::Manual
                                                                               : RelMapaImuno::Modelo::Automatico;
    r.fabricante = f.value(QStringLiteral("fabricante")).toString();
    // the lots as typed; a run without the window prints the saved ones
    if (f.contains(chaveLote(0)))
        r.reagentes = reagentesDe(f);
    else if (r.opcao == RelMapaImuno::Opcao::LancarDados && DM)
        r.reagentes = Reagentes::le(DM->Transacao1);
    return catalogo::paraPlano(RelMapaImuno::plano(r));
}
