#pragma once
// What a panel shows beyond its filters and "Visualizar": the reagent lots of the
// immunohaematology map with "Salvar", the NAT export of the serology map. The report window
// asks for a panel's extras by its tag.
#include "Relatorio.h"

#include <QString>
#include <functional>
#include <memory>

class QFormLayout;
class QWidget;
class TfrmRelatorios;

class ExtrasPainel {
public:
    virtual ~ExtrasPainel() = default;
    // Adds its widgets to the panel's form (before "Visualizar").
    virtual void monta(QWidget *painel, QFormLayout *form) = 0;
    // Adds the values it holds to the filters of a run.
    virtual void contribui(Filtros &) const {}
};

// The extras of a panel (nullptr when it has none).
std::unique_ptr<ExtrasPainel> criaExtrasPainel(const QString &tag, TfrmRelatorios *janela);

// The save dialog of "Exp. GSM NAT" (tests replace it): the proposed name in, the path out
// (empty: cancelled).
using EscolheArquivoNat = std::function<QString(QWidget *parent, const QString &proposto)>;
extern EscolheArquivoNat escolheArquivoNat;
