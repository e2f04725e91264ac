/*
 * Turns a text into automatic input for the machine and runs it. prepareAutomatic maps each UTF-16
 * character through the table built from the machine's symbol characters, keeps only those that
 * map to a symbol, and sizes the output buffer; runAutomatic then feeds those symbols to the
 * machine in batches and echoes the keyed characters and cipher characters into the texts.
 * prepareAutomatic has to run first, because runAutomatic writes into the buffer it sized.
 */
#include "texts/automatic.h"

#include "texts/cipher_text.h"

#include <span>

namespace morvek {

AutomaticInput prepareAutomatic(std::u16string_view text,
                                const Array1<char, kSymbolCount>& symbolChars,
                                const EchoTexts& texts) {
    const AutoCharacterTable map = autoCharacterTable(symbolChars);
    AutomaticInput input;
    input.keyed.reserve(text.size());
    input.symbols.reserve(text.size());
    for (const char16_t code : text) {
        // Each code point of 0x80 or more shares the table's entry at 0x80. An entry whose symbol
        // is 0 has no key, so that character is dropped from both keyed and symbols.
        const AutoCharacter mapped = map[code < 0x80 ? code : 0x80];
        if (mapped.symbol != 0) {
            input.keyed += mapped.keyChar;
            input.symbols.push_back(static_cast<std::uint8_t>(mapped.symbol));
        }
    }
    // Run writes its cipher values here, so the buffer must hold every symbol of the text.
    input.out.resize(input.symbols.size());
    texts.input.reserve(texts.input.size() + input.symbols.size());
    texts.output.reserve(texts.output.size() + input.symbols.size());
    return input;
}

void runAutomatic(Machine& machine, PanelSettings& panel, AutomaticInput& input,
                  const EchoTexts& texts) {
    const std::span<const std::uint8_t> symbols(input.symbols);
    std::size_t done = 0;
    while (done < symbols.size()) {
        // Run takes the symbols not yet done and returns how many it processed. Each processed
        // symbol's cipher value sits at the front of out, which is why out is read from index 0
        // and not from done.
        const std::size_t ran = machine.Run(panel, symbols.subspan(done), input.out);
        if (ran > 0) {
            texts.input.append(input.keyed, done, ran);
            for (std::size_t i = 0; i < ran; ++i) {
                texts.output += machine.SymbolChars[input.out[i]];
            }
            texts.keyChar.assign(1, input.keyed[done + ran - 1]);
            done += ran;
        }
        // This runs both when Run stops early and when it returns 0, so every pass advances by at
        // least one symbol. For example, with 10 symbols and a Run that stops after 4, symbol 4
        // goes through Rotation on its own, done becomes 5, and Run resumes at 5.
        if (done < symbols.size()) {
            // The keyboard's step, which raises the error the run stopped at.
            texts.keyChar.assign(1, input.keyed[done]);
            machine.InputSymbol = symbols[done];
            texts.input += texts.keyChar;
            machine.Rotation(panel);
            texts.output += machine.SymbolChars[machine.CipherValue];
            ++done;
        }
    }
}

} // namespace morvek
