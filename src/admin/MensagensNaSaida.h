#pragma once
#include "core/Messages.h"

#include <iostream>

// The windows' messages for the command-line imports: one per paragraph on standard
// output, prefixed with the box title; confirmations are answered No.
class MensagensNaSaida : public MessageService {
public:
    bool show(MsgKind kind, const QString &text) override
    {
        QString t = text;
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        std::cout << msgTitle(kind).toStdString() << ": " << t.toStdString() << std::endl;
        return false;
    }
};
