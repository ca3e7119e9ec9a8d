/*
 * Moves phrases between the melody being edited and the book in ws.work.phrases, and reorders or
 * shortens that book. Both store commands end in storePhrase, which makes its checks before it
 * touches the book, so a refusal leaves the book as it was. ws.view.selectedPhrase is an index
 * into the book and has to be adjusted along with an append, a swap or a removal. Storing and
 * recalling clear ws.changed, which recallPhrase reads before it replaces the melody.
 */
#include "PhraseCommands.h"

#include "../editing/BarRoll.h"
#include "../form/Modes.h"
#include "PhraseLines.h"

namespace kavrel {

namespace {

// The selected phrase index, or -1 when no entry of the phrase list is selected.
int selectedPhrase(const Workspace& ws) {
    const int index = ws.view.selectedPhrase;
    return index >= 0 && index < ws.work.phrases.size() ? index : -1;
}

// Store phrase: into a new phrase at the end (index -1) or over phrase `index`.
void storePhrase(Workspace& ws, int index) {
    if (ws.melody.size() < 2) {
        ws.dialogs.showMessage("音符がありません(SavePhrase)");
        return;
    }
    if (ws.phrase.name.empty()) {
        ws.dialogs.showMessage("備考欄を入力してください");
        return;
    }
    if (auto refusal = phraseRefusal(ws.melody, ws.phrase)) {
        ws.dialogs.showMessage(*refusal);
        return;
    }
    Phrase phrase{ws.phrase.name, phraseLinesOf(ws.melody, ws.phrase)};
    if (index < 0) {
        ws.work.phrases.append(std::move(phrase));
        ws.view.selectedPhrase = ws.work.phrases.size() - 1;
    } else {
        ws.work.phrases.replace(index, std::move(phrase));
    }
    // The melody now matches a stored phrase, so a recall need not ask; the work now differs from
    // its file.
    ws.changed = false;
    ws.file.unsaved = true;
}

}  // namespace

void storePhraseAsNew(Workspace& ws) {
    if (!ws.work.phrases.empty() && ws.work.phrases.hasName(ws.phrase.name)) {
        ws.dialogs.showMessage("同名の備考があります");
        return;
    }
    storePhrase(ws, -1);
}

void storePhraseOverSelected(Workspace& ws) {
    if (ws.work.phrases.empty()) {
        ws.dialogs.showMessage("上書きできません");
        return;
    }
    // The -1 for "nothing selected" is also storePhrase's sign to append.
    storePhrase(ws, selectedPhrase(ws));
}

void recallPhrase(Workspace& ws) {
    const int index = selectedPhrase(ws);
    if (index < 0) {
        ws.dialogs.showMessage("フレーズを選んでください");
        return;
    }
    if (ws.changed && !ws.dialogs.askYesNo("フレーズが変更されています。\n呼び出しますか？",
                                           UserDialogs::Default::No)) {
        return;
    }
    ws.melody.clear();
    // A copy: the lines stay valid whatever the settings' handlers do to the book.
    const TextLines lines = ws.work.phrases.at(index).lines;
    applyPhraseLines(ws.melody, ws.phrase, lines);
    rebuildBarRoll(ws.melody, ws.phrase, ws.view.barRoll, ws.dialogs);
    chooseMode(ws, kMelodyPage);
    ws.changed = false;
    ws.list.marks.clearAll();
}

void movePhraseUp(Workspace& ws) {
    const int index = selectedPhrase(ws);
    // Covers both no selection (-1) and the first phrase (0), which has no place above it.
    if (index <= 0) {
        return;
    }
    ws.work.phrases.swapWithNext(index - 1);
    ws.view.selectedPhrase = index - 1;
}

void movePhraseDown(Workspace& ws) {
    const int index = selectedPhrase(ws);
    if (index < 0 || index == ws.work.phrases.size() - 1) {
        return;
    }
    ws.work.phrases.swapWithNext(index);
    ws.view.selectedPhrase = index + 1;
}

void deleteLastPhrase(Workspace& ws) {
    if (ws.work.phrases.empty()) {
        ws.dialogs.showMessage("フレーズがありません");
        return;
    }
    if (!ws.dialogs.askYesNo("最後のフレーズを削除します。いいですか？",
                             UserDialogs::Default::No)) {
        return;
    }
    ws.work.phrases.removeLast();
    // True when the removed phrase was the selected one: with five phrases and index 4 selected,
    // four are left and 4 >= 4.
    if (ws.view.selectedPhrase >= ws.work.phrases.size()) {
        ws.view.selectedPhrase = -1;
    }
}

}  // namespace kavrel
