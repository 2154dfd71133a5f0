#pragma once

#include <QHash>
#include <QString>
#include <QTranslator>

// The texts the tool shows that are not in the string table (port problems,
// the outcome of writes, questions before writing, notes on pages not built
// yet) in German. Keyed by the English source text, whatever the context:
// each text means the same wherever it is used. Installed while the German
// language is chosen; English is the source text itself.
class AddedTextsTranslator : public QTranslator
{
    Q_OBJECT
public:
    explicit AddedTextsTranslator(QObject *parent = nullptr);

    QString translate(
        const char *context, const char *sourceText, const char *disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }

    // Every English text that has a German one, for tests.
    static QList<QString> sourceTexts();
};
