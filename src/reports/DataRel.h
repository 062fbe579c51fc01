#pragma once
#include "db/Dataset.h"

#include <QWidget>

#include "reportengine/ReportPipeline.h"
#include "reportengine/ReportRunner.h"

#include <QObject>
#include <functional>
#include <memory>

// A pipeline over a dataset of the program. With initials on, the computed field
// "Iniciais" holds the initials of the row's donor name (Nome, Doador or DOADOR).
class DatasetPipeline : public ReportPipeline {
public:
    DatasetPipeline(const QString &name, db::Dataset *dataset, bool iniciais = false);

    QString name() const override { return m_name; }
    QStringList fieldNames() const override;
    bool first() override;
    bool next() override;
    QVariant value(const QString &field) const override;
    void masterChanged(const ReportRow &master) override;

    db::Dataset *dataset() const { return m_ds; }
    // Run before a sub-report reads this pipeline for a row of its master (e.g. reopen with its key).
    std::function<void(db::Dataset &, const ReportRow &master)> onMasterChanged;

private:
    QString m_name;
    db::Dataset *m_ds;
    bool m_iniciais;
    bool m_past = false;
};

// The report data module: the one report object of the program, its pipelines and hooks.
class TDMRel : public QObject {
    Q_OBJECT
public:
    explicit TDMRel(QObject *parent = nullptr);
    ~TDMRel() override;

    ReportRunner Relatorio;

    // Loads "<report folder>/<name>.rtm" with the shared preview hook; false (message shown) on failure.
    bool carrega(const QString &nome);
    // Prints what is loaded: preview with the print dialog, or straight to the printer.
    bool imprime(ReportRunner::Device device = ReportRunner::Device::Screen, bool dialogo = true);

    // The registration card ("FichaCadastral.rtm"): one card per donation found, with the
    // patient a directed donation is meant for and the donor's donations before it.
    struct FiltroFicha {
        int codDoador = 0;              // 0: any donor
        int codDoacao = 0;              // 0: any donation
        bool aguardandoTriagem = false; // only donations still awaiting screening
        static FiltroFicha aguardandoTriagemDoDoador(int codDoador);
        static FiltroFicha daDoacao(int codDoacao);
    };
    enum class ResultadoFicha { Impresso, SemDoacoes, NaoImpresso };
    db::Dataset qrRelFichaCad;
    db::Dataset qrSubFichaCad;
    db::Dataset qrHistoricoFicha;
    DatasetPipeline FichaCad;
    DatasetPipeline SubFichaCad;
    DatasetPipeline HistoricoFicha;
    // Opens the cards' data; false when no donation matches.
    bool abreFichaCadastral(const FiltroFicha &filtro);
    // SemDoacoes: nothing matched (the caller says so in its own words).
    ResultadoFicha imprimeFichaCadastral(const FiltroFicha &filtro,
                                         ReportRunner::Device device = ReportRunner::Device::Screen);

    // Address of a donor and one of his donations, for the letters sent to him.
    db::Dataset qrCartaCart;
    DatasetPipeline CartaCart;
    // Opens the letter's data; false when the donor has no such donation.
    bool abreCartaCart(int codDoador, int codDoacao);

    // Keeps a window-owned pipeline bound under its name.
    void registraPipeline(ReportPipeline *pipeline) { Relatorio.bindPipeline(pipeline); }
};

extern TDMRel *DMRel;
