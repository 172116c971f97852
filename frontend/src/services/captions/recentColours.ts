// The recent caption colours, kept in the page's local storage.
import { recentColoursIn } from '../../model/captions/recentColours';
import { readKey, writeKey } from '../preferences/storage';

export const recentColours = recentColoursIn({ read: readKey, write: writeKey });
