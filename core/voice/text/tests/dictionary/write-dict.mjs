// Writes the npm dictionary in the voice pack's file format: "word PH1 PH2", one entry a line, in its own order.
import {writeFileSync} from 'node:fs'
import {dictionary} from 'cmu-pronouncing-dictionary'

const lines = Object.entries(dictionary).map(([word, phones]) => `${word} ${phones}`)
writeFileSync(process.argv[2], lines.join('\n') + '\n')
