/*
 * Words an output failure for the user: the cause selects a Japanese explanation, usually with
 * advice, the subject is quoted into it where the text names a port, soundfont or module, and the
 * library's own text comes last.
 */
#include "OutputError.h"

namespace kavrel {

namespace {

// These two finish other sentences, so the text before them must fit: this one follows a full stop
// or an alternative ending in か, the next a clause ending in て or から.
const std::string kChooseAnother = "「midi test」の横の出力先で別の出力を選んでください。";
const std::string kChooseAgain = "「midi test」の横の出力先で選び直してください。";

std::string quoted(const std::string& name) {
    return "「" + name + "」";
}

// What failed and what to do about it.
std::string explanation(const OutputError& error) {
    using Cause = OutputError::Cause;
    // There is no default, so a compiler that warns about unhandled enumerators points here when a
    // cause is added; without a case it gets the empty text below.
    switch (error.cause) {
        case Cause::NoOutput:
            return "MIDI出力が見つかりません。MIDI機器がつながっているか確かめて、" + kChooseAgain;
        case Cause::Synthesizer:
            return "内蔵シンセサイザーを起動できませんでした。" + kChooseAnother;
        case Cause::SoundFont:
            return "内蔵シンセサイザーのサウンドフォント" + quoted(error.subject) +
                   "を読み込めませんでした。サウンドフォント (fluid-soundfont-gm) "
                   "を入れ直すか、" +
                   kChooseAnother;
        case Cause::AudioDevice:
            return "内蔵シンセサイザーの音声出力を開けませんでした。サウンドサーバー (PipeWire "
                   "や PulseAudio) が動いているか、ほかのアプリがサウンドカードを使っていないか"
                   "確かめるか、" +
                   kChooseAnother;
        case Cause::PortGone:
            return "MIDIポート" + quoted(error.subject) +
                   "が見つかりません。機器がつながっているか、そのポートを持つアプリが動いて"
                   "いるか確かめて、" +
                   kChooseAgain;
        case Cause::PortRefused:
            return "MIDIポート" + quoted(error.subject) +
                   "に接続できませんでした。そのポートを持つアプリが動いているか確かめるか、" +
                   kChooseAnother;
        case Cause::SendFailed:
            return "MIDIポート" + quoted(error.subject) +
                   "に送れませんでした。ポートがまだあるか確かめて、" + kChooseAgain;
        case Cause::Backends:
            return "音源と MIDI ポートのモジュール" + quoted(error.subject) +
                   "を読み込めませんでした。Kavrel を入れ直してから、" + kChooseAgain;
        case Cause::SoundServer:
            return "サウンドサーバー (PipeWire や PulseAudio) "
                   "に接続できませんでした。サウンドサーバーが動いているか確かめてください。";
        case Cause::SoundServerGone:
            return "サウンドサーバーとの接続が切れました。曲は聞こえたところで止めてあり、"
                   "サウンドサーバーが戻ると続きから再生します (F2 でもつなぎ直せます)。";
        case Cause::JackServerGone:
            return "JACK サーバーが止まり、MIDIポート" + quoted(error.subject) +
                   "に送れなくなりました。JACK サーバーを起動してから、もう一度鳴らしてください。";
    }
    return {};
}

}  // namespace

std::string outputErrorMessage(const OutputError& error) {
    using Cause = OutputError::Cause;
    const bool wentAway =
        error.cause == Cause::SoundServerGone || error.cause == Cause::JackServerGone;
    // The parentheses give both openings the explanation; without them + would bind it to the
    // second alone.
    std::string message =
        (wentAway ? "音が出なくなりました: " : "音を出せません: ") + explanation(error);
    // With no library text the label is left out too, so the message ends with the advice.
    if (!error.detail.empty()) {
        message += "\n詳細: " + error.detail;
    }
    return message;
}

}  // namespace kavrel
