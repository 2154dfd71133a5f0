#pragma once

#include "ui/dialogs.h"

#include <QStringList>
#include <vector>

// Answers the window's dialogs as a test tells it and remembers each box
// with its icon, title, text and default button, so a test can check what a
// person would have read. Header only: the window tests link the widgets,
// the core tests do not.
class ScriptedDialogs : public Dialogs
{
public:
    struct Shown
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        bool defaultYes = false;
    };

    QString openFileName(QWidget *, const QString &filter) override
    {
        filters << filter;
        return openAnswer;
    }
    QString saveFileName(QWidget *, const QString &filter) override
    {
        filters << filter;
        return saveAnswer;
    }
    QString saveFileNameSuggesting(QWidget *parent, const QString &filter, const QString &name) override
    {
        suggestedNames << name;
        return saveFileName(parent, filter);
    }
    void message(QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text) override
    {
        messages.push_back({icon, title, text});
    }
    bool question(
        QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text, bool defaultYes) override
    {
        questions.push_back({icon, title, text, defaultYes});
        return questionAnswer;
    }
    bool confirm(QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text) override
    {
        confirmations.push_back({icon, title, text});
        return confirmAnswer;
    }

    struct Table
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        RegisterTableContent content;
        QString question;
    };
    bool registerTable(QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text,
        const RegisterTableContent &table, const QString &question) override
    {
        tables.push_back({icon, title, text, table, question});
        return question.isEmpty() || tableAnswer;
    }

    QString openAnswer;
    QString saveAnswer;
    bool questionAnswer = false;
    bool tableAnswer = true; // the answer to a table's question
    bool confirmAnswer = true;
    QStringList filters;
    QStringList suggestedNames;
    std::vector<Shown> messages;
    std::vector<Shown> questions;
    std::vector<Shown> confirmations;
    std::vector<Table> tables;
};
