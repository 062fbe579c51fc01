// The panels of the report window, one line each, in the order of the "4. Relatórios" menu.
// The window and the command line find a panel here by its menu tag or by its template.
#include "Relatorio.h"

// --- donations, bags and stock
#include "PanDoacoes.h"
#include "PanDoacoesPaciente.h"
#include "PanDCampanha.h"
#include "PanRejeicoes.h"
#include "PanBolsasColetadas.h"
#include "PanIntercorrencias.h"
#include "PanBolsasFrac.h"
#include "PanLiberacoes.h"
#include "PanBolsasRejeitadas.h"
#include "PanRelAutoclave.h"
// --- end of donations, bags and stock

// --- laboratory maps, transfers and transfusions
#include "PanMapaImuno.h"
#include "PanMapaSorologico.h"
#include "PanRelTransfusoes.h"
#include "PanSorolLib.h"
#include "PanSorolPositiva.h"
#include "PanTransferencia.h"
// --- end of laboratory maps, transfers and transfusions

template <typename P>
static std::unique_ptr<Relatorio> painel()
{
    return std::make_unique<P>();
}

const QList<EntradaPainel> &paineisRelatorio()
{
    static const QList<EntradaPainel> tabela = {
        // --- donations, bags and stock
        {"panDoacoes", painel<PanDoacoes>},
        {"PanDoacoesPaciente", painel<PanDoacoesPaciente>},
        {"panDCampanha", painel<PanDCampanha>},
        {"panRejeicoes", painel<PanRejeicoes>},
        {"panBolsasColetadas", painel<PanBolsasColetadas>},
        {"panIntercorrencias", painel<PanIntercorrencias>},
        {"panBolsasFrac", painel<PanBolsasFrac>},
        {"panLiberacoes", painel<PanLiberacoes>},
        {"panBolsasRejeitadas", painel<PanBolsasRejeitadas>},
        {"panRelAutoclave", painel<PanRelAutoclave>},
        // --- end of donations, bags and stock

        // --- laboratory maps, transfers and transfusions
        {"panSorolPositiva", painel<PanSorolPositiva>},
        {"panSorolLib", painel<PanSorolLib>},
        {"panMapaImuno", painel<PanMapaImuno>},
        {"panMapaSorologico", painel<PanMapaSorologico>},
        {"panTransferencia", painel<PanTransferencia>},
        {"panRelTransfusoes", painel<PanRelTransfusoes>},
        // --- end of laboratory maps, transfers and transfusions
    };
    return tabela;
}
