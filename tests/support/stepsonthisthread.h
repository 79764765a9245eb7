#pragma once

#include "platform/confinedfolder.h"

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QThread>

#include <utility>

// Every durability step (write, flush, rename) taken on the thread that made
// this, by file name, while it lives. Other threads' steps are not listed:
// they would race with the list.
class StepsOnThisThread
{
public:
    using Step = std::pair<ConfinedFolder::Step, QString>;

    StepsOnThisThread()
    {
        ConfinedFolder::setStepHook(
            [this, thread = QThread::currentThread()](ConfinedFolder::Step step, const QString &name) {
                if (QThread::currentThread() == thread)
                    m_steps.append({ step, QFileInfo(name).fileName() });
                return 0;
            });
    }
    ~StepsOnThisThread() { ConfinedFolder::setStepHook({}); }
    StepsOnThisThread(const StepsOnThisThread &) = delete;
    StepsOnThisThread &operator=(const StepsOnThisThread &) = delete;

    const QList<Step> &steps() const { return m_steps; }

private:
    QList<Step> m_steps;
};
