// The parts of the day's and the worker's view models that the formats read.
// The state hook's own models carry more; these are the shapes they must fit.

export interface TimelineSegment {
  status: string;
  start: number;
  /** None while the segment is running. */
  end: number | null;
}

export interface LiveDay {
  status: string;
  since: number;
  timeline: TimelineSegment[];
  clockedInAt: number | null;
}

export interface Shift {
  start: string;
  end: string;
}

export interface AvatarTraits {
  skin: string;
  hairStyle: string;
  hairColor: string;
  shirtColor: string;
  accessory: string;
}

export interface WorkerLike {
  name: string;
  timezone: string;
  shift: Shift;
  /** Weekday indexes with a shift, 0 for Monday; Monday to Friday when absent. */
  workDays?: number[];
  avatar: AvatarTraits;
}
