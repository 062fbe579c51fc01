#pragma once
#include "Relatorio.h"
#include "core/WindowBase.h"

#include <QHash>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
struct MenuCommand;
class ExtrasPainel;

// "Relatórios": the report window of the "4. Relatórios" menu. It is built anew for each menu
// item, shows that item's one panel (its title, its filters, "Visualizar") and is shown
// modally. The panel's report is plain code (Relatorio); this window only builds the filter
// widgets it describes, reads them back and runs the report.
class TfrmRelatorios : public WindowBase {
    Q_OBJECT
public:
    TfrmRelatorios(const QString &tag, QWidget *parent = nullptr);
    ~TfrmRelatorios() override;
    static QWidget *cria(QWidget *owner, const MenuCommand &command);

    QString tag() const { return m_tag; }
    const Relatorio *relatorio() const { return m_rel.get(); }

    // The filter values as the widgets hold them now, and setting them (tests, defaults).
    Filtros filtros() const;
    void mostraFiltros(const Filtros &f);

    QGroupBox *painel = nullptr;      // the panel (named after its tag)
    QPushButton *btnVisualizar = nullptr;

public slots:
    void btnVisualizarClick();

private:
    void montaPainel();
    void filtroMudou(const QString &chave);

    QString m_tag;
    std::unique_ptr<Relatorio> m_rel;
    std::unique_ptr<ExtrasPainel> m_extras; // what the panel shows beyond its filters
    QHash<QString, QDateEdit *> m_datas;
    QHash<QString, QComboBox *> m_listas;
    QHash<QString, QButtonGroup *> m_opcoes;
    QHash<QString, QLineEdit *> m_numeros;
    QHash<QString, QLineEdit *> m_textos;
    QHash<QString, QCheckBox *> m_marcas;
    QHash<QString, QList<QWidget *>> m_widgetsDoFiltro;
    bool m_mostrando = false;
};

void registerReportCatalogWindows();
