// The Stickman actions: what each one is, how it plays and the other words for it. Clip ids come from
// the clip entries the pack is built with (motion/clips.json).

export const JOINTS = [
  'head', 'neck', 'chest', 'hips', 'l_shoulder', 'l_elbow', 'l_hand', 'r_shoulder', 'r_elbow', 'r_hand',
  'l_hip', 'l_knee', 'l_ankle', 'l_toe', 'r_hip', 'r_knee', 'r_ankle', 'r_toe',
] as const;

export type JointName = (typeof JOINTS)[number];

const J = (name: JointName) => JOINTS.indexOf(name);

/** Bones as joint index pairs: spine, pelvis, shoulders, hip and shoulder bars, legs, feet, arms. */
export const BONES: readonly (readonly [number, number])[] = [
  ['hips', 'chest'], ['chest', 'neck'], ['neck', 'head'], ['hips', 'l_hip'], ['hips', 'r_hip'],
  ['chest', 'l_shoulder'], ['chest', 'r_shoulder'], ['l_hip', 'r_hip'], ['l_shoulder', 'r_shoulder'],
  ['l_hip', 'l_knee'], ['l_knee', 'l_ankle'], ['r_hip', 'r_knee'], ['r_knee', 'r_ankle'], ['l_ankle', 'l_toe'],
  ['r_ankle', 'r_toe'], ['l_shoulder', 'l_elbow'], ['l_elbow', 'l_hand'], ['r_shoulder', 'r_elbow'], ['r_elbow', 'r_hand'],
].map(([a, b]) => [J(a as JointName), J(b as JointName)] as const);

export interface ActionRow {
  description: string;
  loop?: boolean;
  travels?: boolean;
  arms?: boolean;
  hold?: 'end';
  turn?: number;
  aliases: string[];
}

/** Every action: description, flags and aliases (the clips are listed in the clip entries). */
export const ACTIONS: Record<string, ActionRow> = {
  block: { description: 'raising both forearms to block', arms: true, aliases: ['blocking', 'guard', 'parry', 'shield'] },
  bow: { description: 'bowing from the waist, then straightening', arms: true, turn: 62, aliases: ['bowing', 'bows', 'curtsy'] },
  boxing: { description: 'bouncing on guard, trading punches', loop: true, arms: true, aliases: ['box', 'spar', 'sparring', 'fight', 'fighting'] },
  carry: { description: 'walking while carrying a load', loop: true, travels: true, arms: true, aliases: ['carrying', 'haul', 'lug'] },
  carry_on_head: { description: 'walking with a load balanced on the head', loop: true, travels: true, arms: true, aliases: ['balance_on_head', 'head_carry'] },
  catch_breath: { description: 'bent over, hands on knees, catching their breath', loop: true, arms: true, turn: 55, aliases: ['pant', 'panting', 'out_of_breath', 'winded'] },
  celebrate: { description: 'arms up, celebrating', arms: true, aliases: ['cheer', 'win', 'victory', 'happy', 'celebrating'] },
  clap: { description: 'clapping', loop: true, arms: true, aliases: ['clapping', 'applaud', 'applause'] },
  climb: { description: 'climbing upward', loop: true, arms: true, aliases: ['climbing', 'scale', 'clamber'] },
  cower: { description: 'cowering low with arms up over the head', arms: true, hold: 'end', aliases: ['cowering', 'flinch', 'cringe'] },
  crawl: { description: 'crawling forward on hands and knees', loop: true, travels: true, arms: true, turn: 64, aliases: ['crawling', 'creep'] },
  crouch: { description: 'dropping into a low crouch and staying down', hold: 'end', aliases: ['crouching', 'squat', 'duck_down'] },
  cry: { description: 'crying into the hands, shoulders shaking', loop: true, arms: true, aliases: ['crying', 'weep', 'sob', 'sad'] },
  dance: { description: 'dancing to the beat', loop: true, arms: true, aliases: ['dancing', 'groove', 'boogie'] },
  dig: { description: 'digging with a shovel', loop: true, arms: true, turn: 50, aliases: ['digging', 'shovel'] },
  dodge: { description: 'ducking or leaning out of the way', aliases: ['duck', 'evade', 'dodging'] },
  dua: { description: 'kneeling with open palms raised in supplication (dua)', arms: true, hold: 'end', turn: 55, aliases: ['supplicate', 'supplication', 'make_dua'] },
  fall: { description: 'losing balance and going down', aliases: ['falling', 'trip', 'collapse', 'stumble'] },
  fist_bump: { description: 'a fist bump', arms: true, turn: 50, aliases: ['bump_fists', 'fistbump'] },
  fly: { description: 'flying, one fist forward like a superhero', loop: true, arms: true, turn: 70, aliases: ['flying', 'soar'] },
  get_up: { description: 'getting back to their feet', arms: true, aliases: ['stand_up', 'rise', 'getting_up'] },
  hammer: { description: 'hammering a nail', loop: true, arms: true, turn: 45, aliases: ['hammering', 'pound', 'nail'] },
  handshake: { description: 'shaking hands', loop: true, arms: true, turn: 55, aliases: ['shake_hands', 'shaking_hands', 'greet'] },
  high_five: { description: 'a high five', arms: true, turn: 40, aliases: ['highfive', 'high-five'] },
  hug: { description: 'reaching out and hugging', arms: true, hold: 'end', turn: 52, aliases: ['hugging', 'embrace', 'cuddle'] },
  idle: { description: 'standing still, small natural sway', loop: true, aliases: ['stand', 'wait', 'standing', 'still'] },
  jump: { description: 'jump straight up and land', aliases: ['jumping', 'hop', 'leap_up'] },
  jump_forward: { description: 'running jump across a gap', travels: true, aliases: ['leap', 'leaping', 'long_jump'] },
  jumping_jacks: { description: 'doing jumping jacks (exercise, a workout)', loop: true, arms: true, aliases: ['jumping_jack', 'star_jumps', 'exercise', 'workout'] },
  kick: { description: 'throwing a kick', aliases: ['kicking', 'kicks'] },
  kneel: { description: 'dropping to one knee and staying there', hold: 'end', turn: 40, aliases: ['kneeling', 'knelt'] },
  knock: { description: 'knocking on a door', loop: true, arms: true, turn: 62, aliases: ['knocking', 'knocks'] },
  laugh: { description: 'laughing, leaning back and holding the belly', loop: true, arms: true, aliases: ['laughing', 'giggle', 'chuckle'] },
  lie_down: { description: 'lying down on the ground', aliases: ['lay_down', 'sleep', 'rest'] },
  lift_weights: { description: 'lifting dumbbells: curls, then presses overhead', loop: true, arms: true, aliases: ['weightlifting', 'lift', 'dumbbells', 'gym'] },
  look_around: { description: 'scanning around, searching', aliases: ['search', 'searching', 'scan', 'look'] },
  look_up: { description: 'looking up at the sky, a hand shading the eyes', arms: true, hold: 'end', aliases: ['looking_up', 'gaze_up', 'stargaze'] },
  march: { description: 'stiff marching walk', loop: true, travels: true, aliases: ['marching', 'parade'] },
  nod: { description: 'nodding yes', loop: true, aliases: ['nodding', 'nods'] },
  pick_up: { description: 'bending to pick something up', arms: true, aliases: ['pickup', 'picking_up', 'grab', 'collect'] },
  point: { description: 'pointing at something', arms: true, aliases: ['pointing', 'indicate', 'gesture_at'] },
  pray: { description: 'kneeling with hands pressed together in prayer', arms: true, hold: 'end', turn: 55, aliases: ['praying', 'prayer'] },
  pull: { description: 'leaning back, pulling hand over hand', loop: true, arms: true, turn: 55, aliases: ['pulling', 'tug', 'haul_rope'] },
  punch: { description: 'throwing a single punch', arms: true, aliases: ['punching', 'hit', 'strike'] },
  push: { description: 'pushing against something', arms: true, aliases: ['pushing', 'shove'] },
  pushup: { description: 'doing push-ups on the floor', loop: true, arms: true, turn: 80, aliases: ['pushups', 'push_up', 'push_ups', 'press_up'] },
  run: { description: 'steady forward run', loop: true, travels: true, aliases: ['running', 'sprint', 'dash', 'jog', 'flee', 'chase'] },
  salute: { description: 'a crisp salute, held', arms: true, hold: 'end', aliases: ['saluting', 'salutes'] },
  shiver: { description: 'hugging themselves and shivering with cold or fear', loop: true, arms: true, aliases: ['shivering', 'shake', 'tremble'] },
  sit: { description: 'sitting down', aliases: ['sit_down', 'seated'] },
  sit_floor: { description: 'sitting cross-legged on the floor', arms: true, hold: 'end', aliases: ['sit_cross_legged', 'cross_legged', 'meditate'] },
  skip: { description: 'skipping along happily', loop: true, travels: true, arms: true, turn: 40, aliases: ['skipping', 'skips'] },
  sneak: { description: 'sneaking forward on tiptoe, crouched', loop: true, travels: true, arms: true, turn: 62, aliases: ['sneaking', 'tiptoe', 'creep_up'] },
  soccer_kick: { description: 'kicking a ball', aliases: ['kick_ball', 'football', 'soccer', 'shoot'] },
  stomp: { description: 'stomping a foot in anger', arms: true, aliases: ['stomping', 'stamp'] },
  stretch: { description: 'reaching and stretching', arms: true, aliases: ['stretching', 'reach_up', 'yawn'] },
  sword_swing: { description: 'swinging a blade', arms: true, aliases: ['sword', 'slash', 'swing_sword', 'fence'] },
  throw: { description: 'winding up and throwing', arms: true, turn: 40, aliases: ['throwing', 'toss', 'pitch'] },
  trudge: { description: 'trudging along, slumped and defeated', loop: true, travels: true, arms: true, turn: 40, aliases: ['trudging', 'slog', 'plod'] },
  walk: { description: 'steady forward walk', loop: true, travels: true, aliases: ['walking', 'stroll', 'go', 'approach'] },
  walk_backward: { description: 'walking backwards', loop: true, travels: true, aliases: ['retreat', 'back away', 'backing_away'] },
  wave: { description: 'waving a greeting', arms: true, aliases: ['waving', 'hello', 'goodbye'] },
  write_board: { description: 'writing on a board in front of them, teaching', loop: true, arms: true, turn: 66, aliases: ['teach', 'teaching', 'write_on_board', 'lecture'] },
};

/** Clip counts of the actions, as the pack must hold them. */
export const CLIP_COUNTS: Record<string, number> = {
  block: 1, bow: 1, boxing: 3, carry: 2, carry_on_head: 1, catch_breath: 1, celebrate: 2, clap: 1, climb: 3, cower: 1,
  crawl: 1, crouch: 1, cry: 1, dance: 2, dig: 1, dodge: 1, dua: 1, fall: 2, fist_bump: 1, fly: 1, get_up: 3, hammer: 1,
  handshake: 1, high_five: 1, hug: 1, idle: 3, jump: 3, jump_forward: 3, jumping_jacks: 1, kick: 3, kneel: 1, knock: 1,
  laugh: 1, lie_down: 2, lift_weights: 2, look_around: 3, look_up: 1, march: 2, nod: 1, pick_up: 3, point: 3, pray: 1,
  pull: 1, punch: 3, push: 2, pushup: 1, run: 5, salute: 1, shiver: 1, sit: 1, sit_floor: 1, skip: 1, sneak: 1,
  soccer_kick: 2, stomp: 1, stretch: 2, sword_swing: 3, throw: 1, trudge: 1, walk: 5, walk_backward: 2, wave: 2, write_board: 1,
};

/** Action groups of the director's prompt. */
export const ACTION_GROUPS: Record<string, string[]> = {
  move: ['idle', 'walk', 'run', 'march', 'walk_backward', 'climb', 'jump', 'jump_forward', 'fall', 'get_up', 'sneak', 'crawl', 'trudge', 'skip', 'fly', 'dodge', 'look_around'],
  pose: ['sit', 'lie_down', 'kneel', 'crouch', 'sit_floor', 'pray', 'dua', 'bow', 'salute', 'look_up'],
  together: ['hug', 'handshake', 'high_five', 'fist_bump', 'wave', 'point', 'clap'],
  feel: ['laugh', 'cry', 'shiver', 'cower', 'stomp', 'nod', 'celebrate', 'dance', 'catch_breath'],
  fight: ['punch', 'kick', 'boxing', 'block', 'sword_swing', 'throw'],
  work: ['carry', 'carry_on_head', 'pick_up', 'push', 'pull', 'dig', 'hammer', 'knock', 'write_board'],
  sport: ['soccer_kick', 'pushup', 'jumping_jacks', 'lift_weights', 'stretch'],
};
