// expect error 5: Invalid function 'sine'
(declare init (set $numParticles 10))
(declare particle
  (set $x (cos $particle))
  (set $y (sine $particle)))
