/*
 * Builds a scroll area of check boxes whose toggles keep one shared list of ids up to date.
 */
#include "widgets/chat/chat_person_checklist.h"

#include <QCheckBox>
#include <QVBoxLayout>

ChatPersonChecklist makeChatPersonChecklist(const QList<ChatPerson>& people, int maxHeight) {
  ChatPersonChecklist checklist;
  checklist.view = new QScrollArea;
  checklist.view->setMaximumHeight(maxHeight);
  checklist.view->setWidgetResizable(true);
  checklist.view->setFrameShape(QFrame::NoFrame);
  checklist.ticked = std::make_shared<QList<qint64>>();
  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  for (const ChatPerson& person : people) {
    auto* box = new QCheckBox(person.sNickname, list);
    box->setObjectName(QStringLiteral("person_%1").arg(person.nId));
    const qint64 id = person.nId;
    // The lambda holds its own share of ticked, so the list outlives the returned struct while the
    // boxes exist. Unticking and ticking again moves an id to the end.
    QObject::connect(box, &QCheckBox::toggled, list, [ticked = checklist.ticked, id](bool on) {
      if (on && !ticked->contains(id)) ticked->append(id);
      if (!on) ticked->removeAll(id);
    });
    rows->addWidget(box);
    checklist.boxes.append(box);
  }
  // The stretch keeps a short list at the top.
  rows->addStretch(1);
  checklist.view->setWidget(list);
  return checklist;
}
