/*
 * Builds the "Sobre o Sistema" window. versaoDoMotor asks the connected engine for its version.
 * informacoesDoSistema turns the configuration, database path, user and that version into (item,
 * value) pairs. The constructor lays these out in a read-only two-column grid with a Fechar
 * button. If the version query fails, the window still opens and that line shows "(indisponível)".
 */
#include "Sobre.h"

#include "core/DataModule.h"
#include "core/LeituraBolsa.h"
#include "core/MenuPrincipal.h"
#include "core/Ui.h"
#include "db/Query.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

QString versaoDoMotor(db::Transaction &tr)
{
    // rdb$database always has exactly one row, so the query returns the engine's version string in
    // one value.
    db::Query q(tr, QStringLiteral("select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database"));
    q.open();
    return q.value(0).toString();
}

QList<QPair<QString, QString>> informacoesDoSistema(const Configuracao &cfg, const QString &caminhoBanco,
                                                    const QString &usuarioBanco, const QString &versaoMotor)
{
    // Modo de Acesso depends only on whether the path is remote: "Servidor" if so, otherwise
    // "Local (embutido)".
    const bool servidor = db::Database::isRemotePath(caminhoBanco);
    // Empty text settings show "(não configurado)". Unidade Transfusional is a number and is
    // always shown as its digits, so 0 appears as "0".
    auto valor = [](const QString &v) { return v.isEmpty() ? QStringLiteral("(não configurado)") : v; };
    return {
        {QStringLiteral("Programa"), TfrmMenuPrincipal::caption()},
        {QStringLiteral("Qt"), QString::fromLatin1(qVersion())},
        {QStringLiteral("Banco de Dados"), valor(caminhoBanco)},
        {QStringLiteral("Modo de Acesso"), servidor ? QStringLiteral("Servidor") : QStringLiteral("Local (embutido)")},
        {QStringLiteral("Usuário do Banco"), valor(usuarioBanco)},
        {QStringLiteral("Versão do Firebird"), valor(versaoMotor)},
        {QStringLiteral("Arquivo de Configuração"), valor(cfg.iniPath)},
        {QStringLiteral("Pasta de Relatórios"), valor(cfg.caminhoRelatorios)},
        {QStringLiteral("Pasta de Importação (Leitora)"), valor(cfg.caminhoImportarMatrix)},
        {QStringLiteral("Pasta de Importação (ImunoLab)"), valor(cfg.caminhoImportarImunoLab)},
        {QStringLiteral("Unidade Transfusional"), QString::number(cfg.idUnidadeTransfusional)},
        {QStringLiteral("Código do Laboratório"), valor(cfg.codigoLaboratorio)},
        {QStringLiteral("Código do Estabelecimento"), valor(cfg.codigoEstabelecimento)},
        {QStringLiteral("Código do Serviço"), valor(cfg.codigoServico)},
        {QStringLiteral("Código da Entidade"), valor(cfg.codigoEntidade)},
        {QStringLiteral("Pasta de Impressão"), valor(cfg.pastaImpressao)},
        {QStringLiteral("ISBT 128"), configIsbt128().ligado ? QStringLiteral("Ligado") : QStringLiteral("Desligado")},
    };
}

TfrmSobre::TfrmSobre(QWidget *parent) : WindowBase(parent)
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("TfrmSobre"));
    setWindowTitle(QStringLiteral("Sobre o Sistema"));
    auto *titulo = new QLabel(QStringLiteral("<b>Cruorix</b> — Banco de Sangue e Agência Transfusional"), this);
    QString motor;
    // Any std::exception from the query or the commit is caught, so a database problem never keeps
    // the window from opening.
    try {
        motor = versaoDoMotor(DM->Transacao2);
        DM->Transacao2.commitRetaining();
    } catch (const std::exception &) {
        motor = QStringLiteral("(indisponível)");
    }
    const auto linhas = informacoesDoSistema(DM->config, DM->Cruorix.params().path, DM->Cruorix.params().user, motor);
    // The grid has one row per pair, so adding an entry to informacoesDoSistema adds a row here
    // without other changes.
    grdInformacoes = new QTableWidget(int(linhas.size()), 2, this);
    grdInformacoes->setObjectName(QStringLiteral("grdInformacoes"));
    grdInformacoes->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Valor")});
    grdInformacoes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdInformacoes->verticalHeader()->hide();
    grdInformacoes->horizontalHeader()->setStretchLastSection(true);
    grdInformacoes->setColumnWidth(0, 230);
    for (int i = 0; i < linhas.size(); ++i) {
        grdInformacoes->setItem(i, 0, new QTableWidgetItem(linhas[i].first));
        grdInformacoes->setItem(i, 1, new QTableWidgetItem(linhas[i].second));
    }
    btnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(titulo);
    lay->addWidget(grdInformacoes, 1);
    lay->addWidget(btnFechar, 0, Qt::AlignRight);
    resize(720, 520);
    connect(btnFechar, &QPushButton::clicked, this, &QWidget::close);
}
