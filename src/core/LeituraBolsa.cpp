/*
 * Connects ISBT 128 reading to this installation. The setting is reread from the INI file on each
 * call, so a bag field's validator and the parsing of what it holds follow the file as it is now.
 */
#include "LeituraBolsa.h"
#include "DataModule.h"
#include "IniFile.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

isbt128::Config configIsbt128()
{
    // Without the data module the setting reads as off, with no facility code.
    if (!DM)
        return {};
    // [Instalacao] ISBT128=1 turns it on (a small file, read when asked)
    IniFile ini;
    const bool ligado = ini.load(DM->config.iniPath)
        && ini.readInteger(QStringLiteral("Instalacao"), QStringLiteral("ISBT128"), 0) == 1;
    return {ligado, DM->config.codigoEstabelecimento.trimmed()};
}

int numeroBolsaLido(const QString &lido) { return isbt128::bolsaLida(lido, configIsbt128()); }

void aceitaIdentificacaoBolsa(QLineEdit *campo)
{
    if (!configIsbt128().ligado)
        return; // digits only, as always
    // The validator is parented to the field and so is deleted with it.
    campo->setValidator(new QRegularExpressionValidator(QRegularExpression(isbt128::padraoCampoLeitura()), campo));
    campo->setMaxLength(24);
}
